#include "SpeedDialWindow.h"

#include "ScreenCentre.h"

#include <ObjectManager.h>
#include <SpeedDialSlots.h>
#include <SpeedDialView.h>
#include <TextField.h>
#include <UserDefaults.h>
#include <Window.h>

#include <QCoreApplication>
#include <QShortcut>
#include <QStringList>

namespace {

constexpr double Margin = 25, DialSide = 350, LineHeight = 20;

platform::TextField *label(const QRectF &frame, const QColor &colour)
{
    platform::TextField *field = platform::TextField::labelWithString(QString(), frame);
    field->setTextColor(colour);
    field->setAlignment(platform::TextAlignment::Center);
    return field;
}

} // namespace

SpeedDialWindow::SpeedDialWindow(platform::Window *mainWindow)
    : m_window(std::make_unique<platform::Window>(
        QRectF(0, 0, Width, Height), platform::Window::TitledWindowMask | platform::Window::ClosableWindowMask))
    , m_mainWindow(mainWindow)
{
    m_window->setWindowTitle(tr("Speed Dial"));
    // Escape puts the dial away, as Close Window does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_window.get());
    QObject::connect(escape, &QShortcut::activated, m_window.get(), [this] { m_window->performClose(); });
    // A panel of the main window's (see orderFront), which a window manager keeps above it.
    m_window->setWindowKind(platform::Window::PanelWindowKind);
    m_window->setBackgroundColor(QColor::fromRgbF(0.2, 0.2, 0.2));
    platform::View *content = m_window->contentView();
    content->setAutoresizesSubviews(false);
    // Laid out from the bottom up: the squares, the line about missing tags, the hint.
    m_dial = new SpeedDialView(QRectF(Margin, Margin, DialSide, DialSide));
    content->addSubview(m_dial);
    m_missing = label(QRectF(10, Margin + DialSide + 4, Width - 20, LineHeight), QColor(255, 210, 90));
    content->addSubview(m_missing);
    const QString hints[]
        = {tr("Drag a tag from the tag list onto a square:"), tr("its digit key then names the selected faces.")};
    for (int line = 0; line < 2; ++line) {
        platform::TextField *hint
            = label(QRectF(10, Height - (line + 1) * LineHeight - 8, Width - 20, LineHeight), QColor(225, 225, 225));
        hint->setStringValue(hints[line]);
        content->addSubview(hint);
    }
    // A drop stores the slot: the line about missing tags follows (and is read again each time the window
    // comes to the front).
    m_slotsObservation = platform::UserDefaults::standardUserDefaults().observe(
        SpeedDialSlots::key(), [this](const platform::KeyValueChange &) { refresh(); });
}

SpeedDialWindow::~SpeedDialWindow() = default;

QString SpeedDialWindow::missingTagsMessage()
{
    const QList<qint64> ids = SpeedDialSlots::tagIds();
    QStringList squares;
    for (int i = 0; i < SpeedDialSlots::SlotCount; ++i)
        if (ids.at(i) != SpeedDialSlots::EmptySlot && !SpeedDialSlots::tagInSlot(i))
            squares << QString::number(i + 1);
    if (squares.isEmpty())
        return QString();
    return squares.size() == 1
        ? QCoreApplication::translate("SpeedDialWindow", "Square %1: its tag is no longer in the library.")
              .arg(squares.first())
        : QCoreApplication::translate("SpeedDialWindow", "Squares %1: their tags are no longer in the library.")
              .arg(squares.join(QStringLiteral(", ")));
}

void SpeedDialWindow::refresh()
{
    m_missing->setStringValue(missingTagsMessage());
    m_missing->setNeedsDisplay(true);
    m_dial->setNeedsDisplay(true);
}

void SpeedDialWindow::orderFront()
{
    centreOnScreenOnce(*m_window, QSizeF(Width, Height), m_placed);
    refresh();
    // A window manager raises the main window when a tag is pressed there to be dragged onto a square: the dial,
    // as a window of the main window's own, stays above it.
    if (m_mainWindow && m_window->parentWindow() != m_mainWindow)
        m_mainWindow->addChildWindow(m_window.get(), platform::Window::Above);
    m_window->makeKeyAndOrderFront();
}

void SpeedDialWindow::orderOut()
{
    m_window->orderOut();
}
