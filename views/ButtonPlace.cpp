/*
 * Stands in a Qt layout for a button drawn elsewhere, giving it room, a tab stop and a focus ring.
 * The place watches the button's events to take the focus on a press, and turns Space into a click
 * on it. It holds the button by QPointer without owning it, hence the null checks.
 */
#include "ButtonPlace.h"

#include <HUDButton.h>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

namespace {

// The heights of the HUD controls: a push button's caps (22 points) stand one point above its centre, a check
// box's picture (14 points) is centred in its box; whole points either way.
constexpr int PushButtonHeight = 24;
constexpr int CheckBoxHeight = 18;
constexpr int CheckBoxPicture = 14;

int titleWidth(const HUDButton *button, const QString &title)
{
    return QFontMetrics(button->font().qfont()).horizontalAdvance(title);
}

} // namespace

ButtonPlace::ButtonPlace(platform::Button *button, const QSize &buttonSize)
    : m_button(button)
{
    setFixedSize(buttonSize + QSize(2 * Margin, 2 * Margin));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    button->installEventFilter(this);
}

std::pair<HUDButton *, ButtonPlace *> ButtonPlace::pushButton(const QString &title)
{
    auto *button = new HUDButton(QRectF(), title);
    // A title 60 wide gives 88; a very short one still gets 32.
    const int width = std::max(PushButtonHeight + 8, titleWidth(button, title) + 28);
    return {button, new ButtonPlace(button, QSize(width, PushButtonHeight))};
}

std::pair<HUDButton *, ButtonPlace *> ButtonPlace::checkBox(const QString &title)
{
    auto *box = new HUDButton(QRectF(), title);
    box->setButtonType(platform::SwitchButton);
    box->setAlignment(platform::TextAlignment::Left);
    const int width = CheckBoxPicture + 8 + titleWidth(box, title) + 4;
    return {box, new ButtonPlace(box, QSize(width, CheckBoxHeight))};
}

void ButtonPlace::setButtonEnabled(bool enabled)
{
    if (m_button)
        m_button->setEnabled(enabled);
    // Qt skips a disabled widget in the tab order, so the place must follow the button's state.
    setEnabled(enabled);
    if (m_button)
        m_button->setNeedsDisplay(true);
}

void ButtonPlace::keyPressEvent(QKeyEvent *event)
{
    // Space with a modifier is ignored like other keys, which lets Qt offer it to the parent.
    if (event->key() == Qt::Key_Space && m_button && event->modifiers() == Qt::NoModifier) {
        m_button->performClick();
        event->accept();
        return;
    }
    event->ignore();
}

void ButtonPlace::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(140, 180, 255, 220), 1.5));
    // Half the pen's width inside the edge, so the ring fills the outer 1.5 points of the 2-point
    // margin and isn't clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
}

bool ButtonPlace::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_button && event->type() == QEvent::MouseButtonPress && isEnabled())
        setFocus(Qt::MouseFocusReason);
    // The press is not consumed; the button still handles it.
    return QWidget::eventFilter(watched, event);
}

void ButtonPlace::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void ButtonPlace::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}
