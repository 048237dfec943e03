#pragma once

#include <Button.h>

#include <QPointer>
#include <QWidget>

#include <utility>

class HUDButton;

// The place of an image-drawn button in a form laid out by Qt layouts. The button lies over its place (the form's
// window puts it there) a little inside it; the place keeps the button's room in the layout and its stop in the
// keyboard's tab order, and shows a ring in that margin while it has the keyboard. Space there presses the button;
// other keys go on to the form, so that Return reaches the form's default button. A click on the button gives the
// place the keyboard, ending the editing of a field as a click on a button does.
class ButtonPlace : public QWidget
{
    Q_OBJECT

public:
    // The margin between the place's edge and the button's.
    static constexpr int Margin = 2;

    ButtonPlace(platform::Button *button, const QSize &buttonSize);

    // A HUD push button, or a HUD check box, with its place: as wide as its title asks. The window the place is
    // laid out in must put the button over it (`Margin` inside it).
    static std::pair<HUDButton *, ButtonPlace *> pushButton(const QString &title);
    static std::pair<HUDButton *, ButtonPlace *> checkBox(const QString &title);

    platform::Button *button() const { return m_button; }
    // Enables or disables the button and its stop in the tab order together.
    void setButtonEnabled(bool enabled);
    // Shows or hides the place; the button follows it.
    void setButtonVisible(bool visible) { setVisible(visible); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<platform::Button> m_button;
};
