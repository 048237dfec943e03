#include "TagSheetWindow.h"

#include <View.h>

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {
constexpr int Margin = 10;
}

TagSheetWindow::TagSheetWindow(const QSizeF &size, const QString &title, bool displayTitle)
    : KXHUDWindow(QRectF(QPointF(), size))
    , m_body(new QWidget(contentView()))
{
    setTitle(title);
    setDisplayTitle(displayTitle);
    m_body->setAttribute(Qt::WA_TranslucentBackground);
    layoutBody();
    m_body->show();
    // Return and Enter that a field leaves alone press the panel's default button, as in any dialog.
    m_body->installEventFilter(this);
    connect(this, &Window::didResize, this, [this] { layoutBody(); });
}

void TagSheetWindow::layoutBody()
{
    const int top = int(displayTitle() ? TitlebarHeight : 0) + Margin;
    const QSizeF size = frame().size();
    m_body->setGeometry(Margin, top, int(size.width()) - 2 * Margin, int(size.height()) - top - Margin);
}

void TagSheetWindow::placeView(platform::View *view, QWidget *placeholder)
{
    contentView()->addSubview(view);
    view->setHidden(false);
    m_placed.append({view, placeholder});
    placeholder->installEventFilter(this);
    placeViews();
}

bool TagSheetWindow::pressDefaultButton()
{
    for (QPushButton *button : m_body->findChildren<QPushButton *>()) {
        if (button->isDefault() && button->isEnabled() && button->isVisible()) {
            button->click();
            return true;
        }
    }
    return false;
}

bool TagSheetWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && pressDefaultButton())
            return true;
    }
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show)
        placeViews();
    return KXHUDWindow::eventFilter(watched, event);
}

void TagSheetWindow::placeViews()
{
    platform::View *content = contentView();
    const double height = content->frame().height();
    for (const auto &[view, placeholder] : m_placed) {
        const QRect rect(placeholder->mapTo(content, QPoint()), placeholder->size());
        // The content view's coordinates run upwards.
        view->setFrame(QRectF(rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height()));
    }
}
