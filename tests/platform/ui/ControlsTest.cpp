/*
 * Drives buttons, menus, pop-up buttons, sliders and segmented controls with made-up events and
 * checks the state they end in and the actions they send. Host puts one control in a window and
 * turns the control's coordinates into the window's, so presses, drags and releases take the
 * normal route through the window. No menu appears on screen: PickingRunner takes the place of the
 * code that shows menus and answers with the item a test named beforehand. The plain menu tests
 * need no window and call the menu directly.
 */
#include "Button.h"
#include "Menu.h"
#include "PopUpButton.h"
#include "SegmentedControl.h"
#include "Slider.h"
#include "UiTestSupport.h"
#include "Window.h"

using namespace platform;

namespace {

// A window with one control at (10, 10) in its content view; clicks are given in the control's
// coordinates and go through the window like real ones.
template<class C> struct Host
{
    Window window {QRectF(100, 100, 300, 100), Window::BorderlessWindowMask};
    C *control;
    // Holds the sender's tag once per action, so both the number of sends and the sender can be
    // checked. A control whose tag was never set appears as "0".
    QStringList sent;

    explicit Host(C *c)
        : control(c)
    {
        window.contentView()->addSubview(control);
        // The action holds this, so a Host has to stay where it was built and may not be copied or
        // moved.
        control->setAction([this](Control *sender) { sent << QString::number(sender->tag()); });
    }
    void send(Event::Type type, QPointF local)
    {
        // With no view given, the point is converted to window coordinates, which is what the
        // event needs.
        window.sendEvent(Event(type, control->convertPointToView(local, nullptr), 0, &window));
    }
    void click(QPointF down, QPointF up)
    {
        send(Event::LeftMouseDown, down);
        // The pointer is moved to the release point first, so the control sees it leave before the
        // button goes up.
        send(Event::LeftMouseDragged, up);
        send(Event::LeftMouseUp, up);
    }
};

} // namespace

TEST_F(UiTest, ButtonClicksSendTheActionOnlyWhenReleasedInsideAnEnabledButton)
{
    struct Case
    {
        const char *name;
        ButtonType type;
        bool enabled;
        // The press is at (10, 10), inside the button; the release at x 200 is well past its width
        // of 80.
        QPointF up;
        int sends;
        int stateAfter;
    } cases[] = {
        {"push-on/push-off click", PushOnPushOffButton, true, {20, 10}, 1, OnState},
        {"released outside", PushOnPushOffButton, true, {200, 10}, 0, OffState},
        {"disabled", PushOnPushOffButton, false, {20, 10}, 0, OffState},
        {"switch click", SwitchButton, true, {5, 5}, 1, OnState},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new button for each row, so that state switched on by one click does not reach the
        // next.
        Host<Button> host(new Button(QRectF(10, 10, 80, 24)));
        host.control->setButtonType(c.type);
        host.control->setEnabled(c.enabled);
        host.click({10, 10}, c.up);
        EXPECT_EQ(host.sent.size(), c.sends);
        EXPECT_EQ(host.control->state(), c.stateAfter);
        EXPECT_FALSE(host.control->isHighlighted());
    }
}

TEST_F(UiTest, ButtonHighlightFollowsThePointerWhileTracking)
{
    Host<Button> host(new Button(QRectF(10, 10, 80, 24)));
    host.send(Event::LeftMouseDown, {10, 10});
    EXPECT_TRUE(host.control->isHighlighted());
    // x 150 is outside the 80 wide button: the highlight goes, but tracking goes on.
    host.send(Event::LeftMouseDragged, {150, 10});
    EXPECT_FALSE(host.control->isHighlighted());
    // Coming back inside lights it again, and the release there still counts as one click.
    host.send(Event::LeftMouseDragged, {40, 12});
    EXPECT_TRUE(host.control->isHighlighted());
    host.send(Event::LeftMouseUp, {40, 12});
    EXPECT_EQ(host.sent, QStringList {"0"});
}

TEST_F(UiTest, KeyEquivalentsClickTheMatchingButtonOnly)
{
    Host<Button> host(new Button(QRectF(10, 10, 80, 24)));
    auto *other = new Button(QRectF(100, 10, 80, 24));
    host.window.contentView()->addSubview(other);
    host.control->setKeyEquivalent("\r");
    other->setKeyEquivalent("d");
    other->setKeyEquivalentModifierMask(CommandKeyMask);
    other->setTag(7);
    other->setAction([&](Control *sender) { host.sent << QString::number(sender->tag()); });
    struct Case
    {
        QString characters;
        unsigned flags;
        bool taken;
        // Tag of the button that should answer, or null when neither should.
        const char *sent;
    } cases[] = {
        {"\r", 0, true, "0"},
        {"d", CommandKeyMask, true, "7"},
        {"d", 0, false, nullptr}, // modifiers must match
        {"d", CommandKeyMask | ShiftKeyMask, false, nullptr}, // and no more of them
        {"x", CommandKeyMask, false, nullptr},
    };
    for (const Case &c : cases) {
        host.sent.clear();
        // The key code is unknown on purpose of the check: the match must rest on the characters
        // and modifiers alone.
        const Event key = Event::keyEvent(Event::KeyDown, keycode::Unknown, c.characters, c.flags);
        EXPECT_EQ(Control::performKeyEquivalentInTree(host.window.contentView(), key), c.taken)
            << c.characters.toStdString();
        EXPECT_EQ(host.sent, c.sent ? QStringList {c.sent} : QStringList());
    }
    // A disabled button does not take its key, so Command-d from the table above now goes
    // unanswered. A disabled menu item differs: MenuTest expects it to take the key and send
    // nothing.
    other->setEnabled(false);
    EXPECT_FALSE(Control::performKeyEquivalentInTree(host.window.contentView(),
                                                     Event::keyEvent(Event::KeyDown, keycode::D, "d", CommandKeyMask)));
}

namespace {

// Enables only the items whose tag is even, and counts the validations.
class EvenTarget : public ActionTarget
{
public:
    int asked = 0;
    bool validateMenuItem(MenuItem *item) override
    {
        ++asked;
        return item->tag() % 2 == 0;
    }
};

} // namespace

TEST(MenuTest, ValidationEnablesItemsByTheirTargetAndAction)
{
    EvenTarget target;
    Menu menu;
    QStringList chosen;
    auto record = [&](MenuItem *item) { chosen << item->title(); };
    MenuItem *even = menu.addItemWithTitle("Even", record, "e");
    even->setTag(2);
    even->setTarget(&target);
    MenuItem *odd = menu.addItemWithTitle("Odd", record, "o");
    odd->setTag(1);
    odd->setTarget(&target);
    MenuItem *loose = menu.addItemWithTitle("No target", record);
    MenuItem *idle = menu.addItemWithTitle("No action");
    auto sub = std::make_shared<Menu>("More");
    MenuItem *deep = sub->addItemWithTitle("Deep", record, "d");
    deep->setTag(3);
    deep->setTarget(&target);
    menu.addItemWithTitle("More")->setSubmenu(sub);

    // Validation also goes down into submenus, which is why Deep gets its answer from this one
    // call.
    menu.update();
    EXPECT_TRUE(even->isEnabled());
    EXPECT_FALSE(odd->isEnabled());
    // Without a target nobody is asked, and having an action is enough. An item with neither
    // action nor submenu is disabled, while More is enabled by its submenu alone.
    EXPECT_TRUE(loose->isEnabled());
    EXPECT_FALSE(idle->isEnabled());
    EXPECT_TRUE(menu.itemWithTitle("More")->isEnabled());
    EXPECT_FALSE(deep->isEnabled());
    // Even, Odd and Deep are the three items with this target, and each is asked once.
    EXPECT_EQ(target.asked, 3);

    // Key equivalents reach submenus and respect validation.
    auto key = [](const char *c) { return Event::keyEvent(Event::KeyDown, keycode::Unknown, c, CommandKeyMask); };
    EXPECT_TRUE(menu.performKeyEquivalent(key("e")));
    EXPECT_TRUE(menu.performKeyEquivalent(key("o"))); // matched, but disabled: nothing sent
    EXPECT_TRUE(menu.performKeyEquivalent(key("d")));
    EXPECT_FALSE(menu.performKeyEquivalent(key("z")));
    // Deep has the odd tag 3, so its key was matched in the submenu but sent nothing, just like
    // Odd's.
    EXPECT_EQ(chosen, QStringList {"Even"});

    // Without autoenabling the items keep what they were given.
    menu.setAutoenablesItems(false);
    odd->setEnabled(true);
    // The target would refuse tag 1, so Odd stays enabled only if update() no longer asks it.
    menu.update();
    EXPECT_TRUE(odd->isEnabled());
}

TEST(MenuTest, ATargetThatWentAwayNoLongerValidates)
{
    Menu menu;
    MenuItem *item = menu.addItemWithTitle("Item", [](MenuItem *) {});
    item->setTag(1);
    {
        // Lives only in this inner block, so it is destroyed while the item still refers to it.
        EvenTarget target;
        item->setTarget(&target);
        menu.update();
        EXPECT_FALSE(item->isEnabled());
    }
    // The item has to notice the destruction by itself; nothing here clears its target.
    EXPECT_EQ(item->target(), nullptr);
    menu.update();
    // With the target gone the action alone enables the item, although its tag is odd.
    EXPECT_TRUE(item->isEnabled());
}

namespace {

// Picks the item of a title from the menu shown, and remembers what was shown.
struct PickingRunner
{
    // Title of the item to choose. A title that no item has counts as closing the menu without a
    // choice.
    QString pick;
    QStringList shown;
    // Title of the item the menu was asked to line up with, empty if there was none.
    QString positioned;
    // Taken inside the runner, because the menu is closed again by the time the click returns.
    bool openWhileShown = false;
    // Optional; while it is null, openWhileShown stays false.
    PopUpButton *button = nullptr;

    PickingRunner()
    {
        // Set for all menus at once and holding this, so the runner object must outlive any menu
        // shown in the test.
        Menu::setRunnerForTesting([this](Menu &menu, const QPointF &, MenuItem *at) -> MenuItem * {
            shown.clear();
            for (const auto &item : menu.items()) {
                // Hidden items are left out of the record, which lets a test see that a pull-down
                // drops its title item.
                if (!item->isHidden())
                    shown << item->title();
            }
            positioned = at ? at->title() : QString();
            openWhileShown = button && button->popUpCell()->isMenuOpen();
            const int index = menu.indexOfItemWithTitle(pick);
            return menu.itemAtIndex(index);
        });
    }
    // Takes the runner out again, as it would otherwise point to a destroyed object and affect
    // later tests.
    ~PickingRunner() { Menu::setRunnerForTesting(nullptr); }
};

} // namespace

TEST_F(UiTest, PopUpButtonSelectsTheChosenItemAndSendsTheRightAction)
{
    PickingRunner runner;
    Host<PopUpButton> host(new PopUpButton(QRectF(10, 10, 120, 22)));
    runner.button = host.control;
    host.control->addItemsWithTitles({"Small", "Medium", "Large"});
    QStringList own;
    host.control->itemAtIndex(2)->setAction([&](MenuItem *item) { own << item->title(); });
    EXPECT_EQ(host.control->titleOfSelectedItem(), "Small");

    runner.pick = "Medium";
    // The press alone is enough: the menu runs and the choice is made before send() returns, so no
    // release follows.
    host.send(Event::LeftMouseDown, {5, 5});
    // The menu opens over the item selected before the choice, not the one about to be picked.
    EXPECT_EQ(runner.positioned, "Small");
    EXPECT_TRUE(runner.openWhileShown);
    EXPECT_FALSE(host.control->popUpCell()->isMenuOpen());
    EXPECT_EQ(host.control->titleOfSelectedItem(), "Medium");
    EXPECT_EQ(host.control->itemAtIndex(1)->state(), OnState);
    EXPECT_EQ(host.control->itemAtIndex(0)->state(), OffState);
    EXPECT_EQ(host.sent.size(), 1);

    runner.pick = "Large"; // an item with its own action sends that instead
    host.control->performClick();
    EXPECT_EQ(own, QStringList {"Large"});
    // Still 1 from Medium: the item's own action replaced the control's.
    EXPECT_EQ(host.sent.size(), 1);

    runner.pick = QString(); // dismissed
    host.control->performClick();
    // Closing the menu without a choice keeps the last selection and sends nothing.
    EXPECT_EQ(host.control->titleOfSelectedItem(), "Large");
    EXPECT_EQ(host.sent.size(), 1);
}

TEST_F(UiTest, PullDownShowsItsItemsWithoutTheTitleItem)
{
    PickingRunner runner;
    Host<PopUpButton> host(new PopUpButton(QRectF(10, 10, 120, 22), true));
    host.control->addItemsWithTitles({"Actions", "Rename", "Delete"});
    runner.pick = "Delete";
    host.control->performClick();
    EXPECT_EQ(runner.shown, (QStringList {"Rename", "Delete"}));
    EXPECT_EQ(host.control->popUpCell()->title(), "Actions"); // the title stays
    // The title item was missing from the menu shown but is not hidden afterwards, so hiding it
    // may last only while the menu is open.
    EXPECT_FALSE(host.control->itemAtIndex(0)->isHidden());
    // Delete has no action of its own, so the control's action is sent.
    EXPECT_EQ(host.sent.size(), 1);
}

TEST_F(UiTest, SliderFollowsThePointerWithinItsRange)
{
    // 215 wide with a 15 point knob: 200 points of travel, from x 7.5 to 207.5 for 0 to 100.
    Host<Slider> host(new Slider(QRectF(10, 10, 215, 21)));
    host.control->setMaxValue(100);
    // (107.5 - 7.5) / 200 of the travel is one half, so 50 of 100. The drag to 57.5 below gives 50
    // / 200, or 25.
    host.send(Event::LeftMouseDown, {107.5, 10});
    EXPECT_DOUBLE_EQ(host.control->doubleValue(), 50.0);
    host.send(Event::LeftMouseDragged, {57.5, 30}); // off the slider vertically: still follows
    EXPECT_DOUBLE_EQ(host.control->doubleValue(), 25.0);
    // Left of the travel the value stops at the lower end instead of going negative.
    host.send(Event::LeftMouseDragged, {-40, 10});
    EXPECT_DOUBLE_EQ(host.control->doubleValue(), 0.0);
    host.send(Event::LeftMouseUp, {400, 10});
    EXPECT_DOUBLE_EQ(host.control->doubleValue(), 0.0); // the release does not move the knob
    EXPECT_EQ(host.sent.size(), 3); // two drags and the release outside

    host.control->setDoubleValue(250);
    EXPECT_DOUBLE_EQ(host.control->doubleValue(), 100.0);
    // 250 was cut to 100, so the knob sits at the far end: x is 215 - 15 = 200, and y is (21 - 15)
    // / 2 = 3.
    EXPECT_EQ(host.control->sliderCell()->knobRectFlipped(false), QRectF(200, 3, 15, 15));
}

TEST_F(UiTest, SegmentedControlSelectsByItsTrackingMode)
{
    struct Case
    {
        SegmentSwitchTracking mode;
        QList<double> clicks; // x of press and release pairs, one segment is 40 wide
        // With segments 40 wide, x 10, 50 and 90 hit segments 0, 1 and 2. Select-one keeps the
        // last click, 2. Select-any switches 0 on, 1 on, then 0 off, leaving only 1. Momentary
        // keeps none.
        QList<bool> selected;
        int sends;
    } cases[] = {
        {SegmentSwitchTrackingSelectOne, {50, 90}, {false, false, true}, 2},
        {SegmentSwitchTrackingSelectAny, {10, 50, 10}, {false, true, false}, 3},
        {SegmentSwitchTrackingMomentary, {10, 50}, {false, false, false}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        Host<SegmentedControl> host(new SegmentedControl(QRectF(10, 10, 120, 24)));
        auto *control = host.control;
        control->setSegmentCount(3);
        for (int i = 0; i < 3; ++i)
            control->setWidth(40, i);
        control->setTrackingMode(c.mode);
        QList<int> seen;
        // Takes the place of the Host's action, so sends are counted in seen and host.sent stays
        // empty.
        control->setAction([&](Control *) { seen << control->selectedSegment(); });
        for (double x : c.clicks)
            host.click({x, 10}, {x, 10});
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(control->isSelectedForSegment(i), c.selected[i]) << i;
        EXPECT_EQ(seen.size(), c.sends);
        if (c.mode == SegmentSwitchTrackingMomentary) {
            EXPECT_EQ(seen, (QList<int> {0, 1})); // the clicked segment, while the action runs
        }
    }
}

TEST_F(UiTest, SegmentedControlIgnoresReleasesOnAnotherSegmentAndDisabledSegments)
{
    Host<SegmentedControl> host(new SegmentedControl(QRectF(10, 10, 120, 24)));
    host.control->setSegmentCount(3);
    for (int i = 0; i < 3; ++i)
        host.control->setWidth(40, i);
    // Pressed on segment 0 and released on segment 1, which selects neither.
    host.click({10, 10}, {50, 10});
    host.control->setEnabled(false, 2);
    // x 90 lies in segment 2, the one just disabled.
    host.click({90, 10}, {90, 10});
    EXPECT_TRUE(host.sent.isEmpty());
    // -1 means no segment is selected, so neither click left a trace.
    EXPECT_EQ(host.control->selectedSegment(), -1);
}
