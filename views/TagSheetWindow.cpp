#include "TagSheetWindow.h"

#include <Button.h>
#include <View.h>

#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int Margin = 10;

// The frame: a light line just inside the panel's edge, its bottom corners rounded as the panel's body. It lies
// over everything and lets every click through.
class FrameLine : public QWidget
{
public:
    explicit FrameLine(QWidget *window)
        : QWidget(window)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double r = KXHUDWindow::CornerRadius;
        QPainterPath path;
        path.moveTo(edge.topLeft());
        path.lineTo(edge.topRight());
        path.lineTo(edge.right(), edge.bottom() - r);
        path.quadTo(edge.bottomRight(), QPointF(edge.right() - r, edge.bottom()));
        path.lineTo(edge.left() + r, edge.bottom());
        path.quadTo(edge.bottomLeft(), QPointF(edge.left(), edge.bottom() - r));
        path.closeSubpath();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(160, 160, 160), 1.0));
        painter.drawPath(path);
    }
};

} // namespace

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
    if (m_frameLine) {
        m_frameLine->setGeometry(0, 0, int(size.width()), int(size.height()));
        m_frameLine->raise();
    }
}

void TagSheetWindow::setFitsBody(bool on, double leastHeight)
{
    m_fitsBody = on;
    m_leastHeight = leastHeight;
    if (on)
        fitToBody();
}

void TagSheetWindow::fitToBody()
{
    QLayout *layout = m_body->layout();
    if (!layout)
        return;
    const int width = m_body->width();
    const int bodyHeight
        = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    const double height = std::max(m_leastHeight, (displayTitle() ? TitlebarHeight : 0) + 2 * Margin + bodyHeight);
    const QRectF old = frame();
    if (qFuzzyCompare(old.height(), height))
        return;
    // The frame's origin is its bottom-left corner: the top edge stays where it hangs.
    setFrame(QRectF(old.x(), old.y() + old.height() - height, old.width(), height), true);
}

void TagSheetWindow::setDrawsFrame(bool on)
{
    if (on && !m_frameLine)
        m_frameLine = new FrameLine(this);
    if (m_frameLine)
        m_frameLine->setVisible(on);
    layoutBody();
}

void TagSheetWindow::placeView(platform::View *view, QWidget *placeholder, int inset)
{
    contentView()->addSubview(view);
    m_placed.append({view, placeholder, inset});
    placeholder->installEventFilter(this);
    placeViews();
}

void TagSheetWindow::performClose()
{
    if (m_closeAction)
        m_closeAction();
    else
        KXHUDWindow::performClose();
}

bool TagSheetWindow::pressDefaultButton()
{
    if (m_defaultButton) {
        if (!m_defaultButton->isEnabled() || m_defaultButton->isHiddenOrHasHiddenAncestor())
            return false;
        m_defaultButton->performClick();
        return true;
    }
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
    if (watched == m_body && event->type() == QEvent::LayoutRequest && m_fitsBody)
        fitToBody();
    if (watched == m_body && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && pressDefaultButton())
            return true;
    }
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        placeViews();
        break;
    default:
        break;
    }
    return KXHUDWindow::eventFilter(watched, event);
}

void TagSheetWindow::placeViews()
{
    platform::View *content = contentView();
    const double height = content->frame().height();
    for (const Placed &placed : m_placed) {
        if (!placed.view || !placed.placeholder)
            continue;
        QWidget *placeholder = placed.placeholder;
        const QRect rect = QRect(placeholder->mapTo(content, QPoint()), placeholder->size())
                               .adjusted(placed.inset, placed.inset, -placed.inset, -placed.inset);
        // The content view's coordinates run upwards.
        placed.view->setFrame(QRectF(rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height()));
        placed.view->setHidden(!placeholder->isVisibleTo(m_body));
    }
}
