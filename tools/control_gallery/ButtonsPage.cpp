// The buttons page: the image buttons, menu button, image segmented controls, image slider and completing
// combo box in each of their states, and the plain platform controls they build on, each family on one
// labelled sheet.
#include "GalleryPage.h"

#include <Button.h>
#include <FieldEditor.h>
#include <Image.h>
#include <KXButton.h>
#include <KXComboBox.h>
#include <KXMenuButton.h>
#include <KXSegmentedControl.h>
#include <KXSlider.h>
#include <KXVerticalSegmentedControl.h>
#include <Menu.h>
#include <PopUpButton.h>
#include <SegmentedControl.h>
#include <Slider.h>
#include <View.h>
#include <Window.h>
#include <platform/ui/Event.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <functional>
#include <utility>
#include <vector>

using namespace platform;

namespace {

using Shot = std::pair<QString, QImage>;

// The controls stand on the dark grey of the main window's chrome.
class Backdrop : public View
{
public:
    using View::View;
    // Holds because drawRect fills the whole bounds with a solid colour. A backdrop that left part
    // of itself unpainted would have to answer false.
    bool isOpaque() const override { return true; }

protected:
    void drawRect(const QRectF &) override { currentPainter()->fillRect(bounds(), QColor(58, 58, 62)); }
};

// A window whose content is a backdrop with one control on it; each shot is the backdrop after a
// change of the control's state.
struct Stage
{
    // Window and backdrop have the same size, so the backdrop fills the content. Code that needs
    // more room has to resize both, as platformControls does.
    Window window {QRectF(0, 0, 160, 60), Window::BorderlessWindowMask};
    Backdrop *backdrop = new Backdrop(QRectF(0, 0, 160, 60));

    Stage() { window.setContentView(backdrop); }
    // Draws the backdrop with whatever is on it at this moment, so callers change the control
    // first and shoot afterwards. The picture goes into the returned pair, and one stage can serve
    // a whole row.
    Shot shoot(const QString &label) { return {label, backdrop->grab().toImage()}; }
};

// One row of shots with their labels under them.
void saveSheet(const std::vector<Shot> &shots, const QString &name)
{
    // The total height is the tallest shot plus the label and 16 pixels of margin. Seven shots of
    // 160x60 give a sheet of 7 * 168 + 8 = 1184 by 60 + 18 + 16 = 94.
    constexpr int LabelHeight = 18;
    int width = 0, height = 0;
    for (const Shot &s : shots) {
        width += s.second.width() + 8;
        height = std::max(height, s.second.height());
    }
    QImage sheet(width + 8, height + LabelHeight + 16, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(40, 40, 44));
    QPainter p(&sheet);
    p.setPen(QColor(220, 220, 220));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    int x = 8;
    for (const Shot &s : shots) {
        p.drawImage(x, 8, s.second);
        // Labels hang from the tallest shot, not from their own, so they share one line even when
        // the shots differ in height.
        p.drawText(QRect(x, height + 10, s.second.width(), LabelHeight), Qt::AlignCenter, s.first);
        x += s.second.width() + 8;
    }
    // The painter has to let go of the sheet before the image is handed on for saving.
    p.end();
    saveGalleryImage(sheet, name);
}

// Sets the button's flags directly instead of sending mouse events, so each state can be shown
// without a pointer over the window.
void kxButtons()
{
    Stage stage;
    auto *button = new KXButton(QRectF(66, 19, 28, 22));
    stage.backdrop->addSubview(button);
    button->setImage(Image::imageNamed(QStringLiteral("sample_button_strip")));
    button->setButtonType(PushOnPushOffButton);
    std::vector<Shot> shots;
    // Each row gives all four values, and the loop applies all four, so nothing carries over from
    // the shot before. A new row can be put anywhere in the table.
    const struct
    {
        const char *label;
        int state;
        bool pressed, hovered, enabled;
    } states[] = {
        {"off", OffState, false, false, true},        {"off hover", OffState, false, true, true},
        {"off pressed", OffState, true, false, true}, {"on", OnState, false, false, true},
        {"on hover", OnState, false, true, true},     {"on pressed", OnState, true, false, true},
        {"disabled", OffState, false, false, false},
    };
    for (const auto &s : states) {
        button->setState(s.state);
        button->setMouseDownForButton(s.pressed);
        button->setMouseOverForButton(s.hovered);
        button->setEnabled(s.enabled);
        shots.push_back(stage.shoot(QString::fromLatin1(s.label)));
    }
    saveSheet(shots, QStringLiteral("buttons_kxbutton"));
}

// The menu button shows its pressed frame only while its menu is open: run a menu that looks at it.
void kxMenuButton()
{
    Stage stage;
    auto *button = new KXMenuButton(QRectF(67, 19, 26, 22));
    stage.backdrop->addSubview(button);
    button->setImage(Image::imageNamed(QStringLiteral("sample_menu_button_strip")));
    std::vector<Shot> shots {stage.shoot(QStringLiteral("normal"))};
    auto menu = std::make_shared<Menu>();
    menu->addItemWithTitle(QStringLiteral("Item"));
    button->setMenu(menu);
    // Stands in for the real menu, which would wait for a user. The shot is taken inside the call,
    // while the button still counts its menu as open, and the null result means that no item was
    // chosen.
    Menu::setRunnerForTesting([&](Menu &, const QPointF &, MenuItem *) -> MenuItem * {
        shots.push_back(stage.shoot(QStringLiteral("menu open")));
        return nullptr;
    });
    // Events carry window coordinates, so a point just inside the button's corner is converted
    // first; a null view stands for the window.
    const QPointF inside = button->convertPointToView(QPointF(5, 5), nullptr);
    stage.window.sendEvent(Event(Event::LeftMouseDown, inside, 0, &stage.window));
    stage.window.sendEvent(Event(Event::LeftMouseUp, inside, 0, &stage.window));
    // The runner holds references to the local shots and stage, so it must be removed before this
    // function returns.
    Menu::setRunnerForTesting(nullptr);
    button->setEnabled(false);
    shots.push_back(stage.shoot(QStringLiteral("disabled")));
    saveSheet(shots, QStringLiteral("buttons_kxmenubutton"));
}

void kxSegments()
{
    Stage stage;
    // The width of 120 is shared by three segments of 40 each, set in the loop below.
    auto *control = new KXSegmentedControl(QRectF(20, 15, 120, 25));
    stage.backdrop->addSubview(control);
    control->setHeight(25);
    control->setSegmentCount(3);
    const Image strip = Image::imageNamed(QStringLiteral("sample_segment_strip"));
    for (int i = 0; i < 3; ++i) {
        control->setWidth(40, i);
        control->setImage(strip, i);
    }
    std::vector<Shot> shots {stage.shoot(QStringLiteral("none selected"))};
    control->setSelectedSegment(1);
    shots.push_back(stage.shoot(QStringLiteral("middle selected")));
    // With segments 40 wide, x = 100 lies in the third one, which covers 80 to 120.
    const QPointF third = control->convertPointToView(QPointF(100, 10), nullptr);
    // The shot is taken between press and release, because the pressed look exists only while the
    // button is held. The release must still follow, or the control would be left in the middle of
    // a click.
    stage.window.sendEvent(Event(Event::LeftMouseDown, third, 0, &stage.window));
    shots.push_back(stage.shoot(QStringLiteral("right pressed")));
    stage.window.sendEvent(Event(Event::LeftMouseUp, third, 0, &stage.window));
    // With an index only that segment is disabled; the call without one, further down, disables
    // the whole control.
    control->setEnabled(false, 0);
    shots.push_back(stage.shoot(QStringLiteral("left disabled")));
    control->setEnabled(false);
    shots.push_back(stage.shoot(QStringLiteral("all disabled")));

    auto *vertical = new KXVerticalSegmentedControl(QRectF(72, 0, 60, 0));
    stage.backdrop->addSubview(vertical);
    vertical->setSegmentCount(2);
    const Image upright = Image::imageNamed(QStringLiteral("sample_vertical_segment_strip"));
    for (int i = 0; i < 2; ++i) {
        vertical->setWidth(30, i);
        vertical->setImage(upright, i);
    }
    vertical->setSelectedSegment(0);
    // Both controls are on the same backdrop and their frames overlap, so the horizontal one is
    // hidden before the vertical one is shot.
    control->setHidden(true);
    shots.push_back(stage.shoot(QStringLiteral("vertical, top selected")));
    saveSheet(shots, QStringLiteral("buttons_kxsegmented"));
}

void kxSlider()
{
    Stage stage;
    auto *slider = new KXSlider(QRectF(10, 20, 140, 21));
    stage.backdrop->addSubview(slider);
    slider->setMinImage(Image::imageNamed(QStringLiteral("sample_zoom_small")));
    slider->setMaxImage(Image::imageNamed(QStringLiteral("sample_zoom_large")));
    std::vector<Shot> shots;
    for (double value : {0.0, 0.5, 1.0}) {
        slider->setDoubleValue(value);
        shots.push_back(stage.shoot(QStringLiteral("value %1").arg(value)));
    }
    // Empty images take away the pictures at both ends. The value stays at 1.0 from the loop, so
    // this shot compares directly with the one before it.
    slider->setMinImage(Image());
    slider->setMaxImage(Image());
    shots.push_back(stage.shoot(QStringLiteral("no end images")));
    saveSheet(shots, QStringLiteral("buttons_kxslider"));
}

// The completing combo box: its value, the completion offered while typing, and disabled.
void kxComboBox()
{
    Stage stage;
    auto *box = new KXComboBox(QRectF(10, 19, 140, 22));
    stage.backdrop->addSubview(box);
    box->addItemsWithObjectValues({QStringLiteral("Harbour"), QStringLiteral("harbor"), QStringLiteral("Bridge")});
    box->setPlaceholderString(QStringLiteral("Place"));
    std::vector<Shot> shots {stage.shoot(QStringLiteral("empty"))};
    box->selectItemAtIndex(2);
    shots.push_back(stage.shoot(QStringLiteral("value")));
    // Clears the chosen value, so that the typed letters start from an empty field.
    box->setStringValue(QString());
    // The window is shown and editing started before the line edit is fetched, because the typing
    // goes to the window's shared field editor and not to the box itself.
    stage.window.orderFront();
    box->selectText();
    QLineEdit *editor = FieldEditor::forWindow(&stage.window)->lineEdit();
    for (QChar c : QStringLiteral("ha")) {
        // The key code is 0 and only the text is filled in, which is enough for a QLineEdit to
        // insert the letter. sendEvent returns after the event is handled, so the shot below sees
        // both letters. Ignoring case, "ha" begins two of the three items.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &press);
    }
    shots.push_back(stage.shoot(QStringLiteral("typed \"ha\"")));
    // Ends the typing first, so that the disabled shot shows the selected item and not a
    // half-typed text.
    box->abortEditing();
    box->selectItemAtIndex(0);
    box->setEnabled(false);
    shots.push_back(stage.shoot(QStringLiteral("disabled")));
    saveSheet(shots, QStringLiteral("buttons_kxcombobox"));
}

// The plain platform controls, in their own look, as other windows use them.
void platformControls()
{
    Stage stage;
    // Four controls side by side need more than the usual 160 points: the last one ends at 300 +
    // 110 = 410, which leaves a margin of 10.
    stage.window.setFrame(QRectF(0, 0, 420, 60));
    stage.backdrop->setFrame(QRectF(0, 0, 420, 60));
    auto *push = new Button(QRectF(10, 18, 80, 24));
    push->setTitle(QStringLiteral("Push"));
    auto *check = new Button(QRectF(100, 20, 80, 20));
    check->setButtonType(SwitchButton);
    check->setTitle(QStringLiteral("Check"));
    auto *popUp = new PopUpButton(QRectF(190, 18, 100, 24));
    popUp->addItemsWithTitles({QStringLiteral("Pop-up"), QStringLiteral("Other")});
    auto *slider = new Slider(QRectF(300, 20, 110, 21));
    slider->setDoubleValue(0.3);
    // The list type is spelled out because the pointers have different types, from which the loop
    // could not deduce a common one.
    for (View *v : std::initializer_list<View *> {push, check, popUp, slider})
        stage.backdrop->addSubview(v);
    std::vector<Shot> shots {stage.shoot(QStringLiteral("normal"))};
    // Highlighting gives the pressed look without a mouse event, and lasts until it is switched
    // off again.
    push->setHighlighted(true);
    check->setState(OnState);
    shots.push_back(stage.shoot(QStringLiteral("pressed, checked")));
    for (Control *c : std::initializer_list<Control *> {push, check, popUp, slider})
        c->setEnabled(false);
    // Without this the push button would be shot as disabled and pressed at once. The check box
    // keeps its mark, so the last shot shows a disabled control that is on.
    push->setHighlighted(false);
    shots.push_back(stage.shoot(QStringLiteral("disabled")));
    saveSheet(shots, QStringLiteral("buttons_platform"));
}

// Each function builds its own stage and saves its own sheet, so their order does not matter and a
// new family only needs another call here.
void drawButtons()
{
    kxButtons();
    kxMenuButton();
    kxSegments();
    kxSlider();
    kxComboBox();
    platformControls();
}

// Built during static initialisation, before main runs. It is given the function and not its
// result, because drawing text and windows has to wait until the application object exists.
const GalleryPage buttons("buttons", drawButtons);

} // namespace
