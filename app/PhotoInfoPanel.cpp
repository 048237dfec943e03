#include "PhotoInfoPanel.h"

#include "MainWindow.h"
#include "PhotoInfo.h"
#include "ScreenCentre.h"

#include <View.h>
#include <Window.h>

#include <QPalette>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

PhotoInfoPanel::PhotoInfoPanel(platform::Window *mainWindow, Selection selection)
    : m_window(std::make_unique<platform::Window>(
        QRectF(0, 0, Width, Height), platform::Window::TitledWindowMask | platform::Window::ClosableWindowMask))
    , m_mainWindow(mainWindow)
    , m_selection(std::move(selection))
{
    m_window->setWindowTitle(tr("Photo Info"));
    // A panel of the main window's, as the speed dial is: a window manager keeps it above the main window.
    m_window->setWindowKind(platform::Window::PanelWindowKind);
    m_text = new QPlainTextEdit;
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setFrameShape(QFrame::NoFrame);
    // Dark, as the program's other panels are.
    m_window->setBackgroundColor(QColor::fromRgbF(0.2, 0.2, 0.2));
    QPalette colours = m_text->palette();
    colours.setColor(QPalette::Base, QColor::fromRgbF(0.2, 0.2, 0.2));
    colours.setColor(QPalette::Text, QColor(225, 225, 225));
    m_text->setPalette(colours);
    // The labels in a column of their own: the values start at one tab stop.
    m_text->setTabStopDistance(m_text->fontMetrics().horizontalAdvance(QStringLiteral("Date taken:")) + 16);
    auto *layout = new QVBoxLayout(m_window->contentView());
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_text);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_window.get());
    connect(escape, &QShortcut::activated, this, [this] { orderOut(); });
    // The selection changes in many places (clicks, keys, the filmstrip, a search); the panel reads it again a few
    // times a second while it shows, and redraws only when something changed.
    m_follow.setInterval(FollowIntervalMs);
    connect(&m_follow, &QTimer::timeout, this, [this] {
        if (isVisible())
            refresh();
        else
            m_follow.stop();
    });
}

PhotoInfoPanel::~PhotoInfoPanel() = default;

void PhotoInfoPanel::refresh()
{
    // The rows are short (PhotoInfo bounds every value), so the text is laid out at once; it is compared with what
    // was last put there rather than read back from the editor.
    const QString text = PhotoInfo::textForSelection(m_selection ? m_selection() : QList<PhotoPtr>());
    if (text == m_shown)
        return;
    m_shown = text;
    m_text->setPlainText(text);
}

void PhotoInfoPanel::placeOnce()
{
    if (m_placed || !m_mainWindow) {
        centreOnScreenOnce(*m_window, QSizeF(Width, Height), m_placed);
        return;
    }
    // Over the main window's right-hand column, under its header: the photos whose details it gives stay in view
    // beside it. Later it opens where the user left it.
    constexpr double Margin = 20;
    const QRectF main = m_mainWindow->frame();
    const QRectF screen = platform::Screen::mainScreen().visibleFrame();
    const double top = main.y() + main.height() - MainWindow::KXHeaderSize - Margin;
    QPointF origin(main.x() + main.width() - Width - Margin, top - Height);
    origin.setX(std::clamp(origin.x(), screen.x(), std::max(screen.x(), screen.x() + screen.width() - Width)));
    origin.setY(std::clamp(origin.y(), screen.y(), std::max(screen.y(), screen.y() + screen.height() - Height)));
    m_window->setFrameOrigin(origin);
    m_placed = true;
}

void PhotoInfoPanel::orderFront()
{
    placeOnce();
    refresh();
    if (m_mainWindow && m_window->parentWindow() != m_mainWindow)
        m_mainWindow->addChildWindow(m_window.get(), platform::Window::Above);
    // The panel takes the keyboard as it opens, but the main window stays the program's key window: a click there
    // gives its keys back to the grid (the main window would otherwise hand them to the child window that had
    // them last), so that the arrow keys go on choosing photos while the panel shows them.
    m_window->orderFront();
    m_window->activateWindow();
    m_text->setFocus();
    m_follow.start();
}

void PhotoInfoPanel::orderOut()
{
    m_follow.stop();
    m_window->orderOut();
}

bool PhotoInfoPanel::isVisible() const
{
    return m_window->isVisible();
}
