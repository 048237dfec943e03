/*
 * Checks an undo manager through small string holders whose setter registers its own inverse
 * before it changes the text. Undoing or redoing runs that setter again, so the inverse it
 * registers on the way becomes the step for the opposite direction. The fixture switches event
 * grouping off, so tests open and close their groups by hand, except the one that turns it back on
 * and drives the event loop.
 */
#include "UndoManager.h"
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using platform::Notification;
using platform::NotificationCenter;
using platform::ObserverToken;
using platform::UndoManager;

namespace undo_manager_test {

// A value whose setter registers its own inverse, as the library's setters do.
struct Value
{
    // Held by reference, so the manager must exist whenever set runs; the fixture declares it
    // before both values for that reason.
    UndoManager &undo;
    QString text;

    void set(const QString &newText)
    {
        // The old text is copied before the assignment, otherwise the inverse would restore the
        // new one. Going from "a0" to "a1" registers set("a0"), and running that registers
        // set("a1") in turn.
        const QString old = text;
        undo.registerUndo(this, [this, old] { set(old); });
        text = newText;
    }
};

// Delivers what is already posted and then handles pending events without blocking, so a group
// close scheduled for the end of the turn has run on return.
void turnEventLoop()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

struct UndoManagerTest : ::testing::Test
{
    UndoManager undo;
    Value a {undo, QStringLiteral("a0")};
    Value b {undo, QStringLiteral("b0")};
    // With event grouping on, a registration opens a group by itself, which would blur the
    // explicit groups the tests build.
    UndoManagerTest() { undo.setGroupsByEvent(false); }
};

TEST_F(UndoManagerTest, NestedGroupsAreOneStepAndRedoRestoresIt)
{
    undo.beginUndoGrouping();
    a.set(QStringLiteral("a1"));
    undo.beginUndoGrouping();
    b.set(QStringLiteral("b1"));
    // This second change of a makes the order matter: the inverses restore a0, b0 and a1 in order
    // of registration. Run backwards they end on a0; run forwards they would leave a1.
    a.set(QStringLiteral("a2"));
    undo.endUndoGrouping();
    // Set after the inner group closed but while the outer one is open, so the name belongs to the
    // whole step and follows it to the redo side.
    undo.setActionName(QStringLiteral("Edit"));
    undo.endUndoGrouping();

    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Edit"));
    undo.undo();
    EXPECT_EQ(a.text, QStringLiteral("a0")); // inverses ran newest first
    EXPECT_EQ(b.text, QStringLiteral("b0"));
    EXPECT_FALSE(undo.canUndo());
    ASSERT_TRUE(undo.canRedo());
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("Edit"));

    undo.redo();
    EXPECT_EQ(a.text, QStringLiteral("a2"));
    EXPECT_EQ(b.text, QStringLiteral("b1"));
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());

    undo.undo(); // and back again: the redo registered a fresh inverse
    EXPECT_EQ(a.text, QStringLiteral("a0"));
}

TEST_F(UndoManagerTest, ANewChangeClearsTheRedoStack)
{
    undo.beginUndoGrouping();
    a.set(QStringLiteral("a1"));
    undo.endUndoGrouping();
    undo.undo();
    ASSERT_TRUE(undo.canRedo());
    undo.beginUndoGrouping();
    b.set(QStringLiteral("b1"));
    undo.endUndoGrouping();
    EXPECT_FALSE(undo.canRedo());
}

TEST_F(UndoManagerTest, LevelLimitKeepsTheNewestSteps)
{
    undo.setLevelsOfUndo(2);
    for (const char *t : {"a1", "a2", "a3"}) {
        undo.beginUndoGrouping();
        a.set(QString::fromLatin1(t));
        undo.endUndoGrouping();
    }
    // Three steps were made and the limit is two, so the one from a0 to a1 is dropped. Two undos
    // go from a3 over a2 to a1, and a0 can't be reached any more.
    undo.undo();
    undo.undo();
    EXPECT_EQ(a.text, QStringLiteral("a1"));
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    undo.redo();
    EXPECT_EQ(a.text, QStringLiteral("a3"));
}

TEST_F(UndoManagerTest, RegistrationIsSwitchedOffByACounter)
{
    undo.disableUndoRegistration();
    undo.disableUndoRegistration();
    undo.beginUndoGrouping();
    a.set(QStringLiteral("a1"));
    undo.enableUndoRegistration();
    a.set(QStringLiteral("a2")); // still off: one disable is left
    undo.enableUndoRegistration();
    b.set(QStringLiteral("b1"));
    undo.endUndoGrouping();

    // Only b's change was registered, so the undo has no inverse for a and leaves it at a2.
    undo.undo();
    EXPECT_EQ(a.text, QStringLiteral("a2"));
    EXPECT_EQ(b.text, QStringLiteral("b0"));
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
}

TEST_F(UndoManagerTest, EventLoopTurnsDelimitSteps)
{
    undo.setGroupsByEvent(true);
    a.set(QStringLiteral("a1"));
    b.set(QStringLiteral("b1"));
    // The first set opened this group without a beginUndoGrouping call and the second joined it,
    // so both changes are undone together below.
    EXPECT_EQ(undo.groupingLevel(), 1);
    turnEventLoop();
    EXPECT_EQ(undo.groupingLevel(), 0);
    a.set(QStringLiteral("a2"));
    // Undo within the same turn closes the open step first, then undoes it.
    undo.undo();
    EXPECT_EQ(a.text, QStringLiteral("a1"));
    undo.undo();
    EXPECT_EQ(a.text, QStringLiteral("a0"));
    EXPECT_EQ(b.text, QStringLiteral("b0"));
    turnEventLoop(); // the scheduled close finds nothing to close
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(UndoManagerTest, PostsNoticesAndReportsItsState)
{
    QStringList seen;
    // Adds a suffix when the manager still counts as undoing or redoing. The names expected below
    // have none, so the notices must come after that state has ended.
    auto record = [&](const Notification &n) {
        seen << n.name + (undo.isUndoing() ? QStringLiteral(" undoing") : QString())
                + (undo.isRedoing() ? QStringLiteral(" redoing") : QString());
    };
    NotificationCenter &center = NotificationCenter::defaultCenter();
    ObserverToken t1 = center.addObserver(UndoManager::DidUndoChangeNotification, &undo, record);
    ObserverToken t2 = center.addObserver(UndoManager::DidRedoChangeNotification, &undo, record);
    bool undoingInside = false;
    undo.beginUndoGrouping();
    undo.registerUndo([&] { undoingInside = undo.isUndoing(); });
    undo.endUndoGrouping();

    undo.undo();
    undo.redo(); // the inverse registered nothing: there is nothing to redo, and no notice
    EXPECT_TRUE(undoingInside);
    EXPECT_EQ(seen, QStringList {QStringLiteral("NSUndoManagerDidUndoChangeNotification")});

    undo.beginUndoGrouping();
    a.set(QStringLiteral("a1"));
    undo.endUndoGrouping();
    undo.undo();
    undo.redo();
    EXPECT_EQ(seen.last(), QStringLiteral("NSUndoManagerDidRedoChangeNotification"));
}

TEST_F(UndoManagerTest, RemovesActionsByTargetAndAll)
{
    undo.beginUndoGrouping();
    a.set(QStringLiteral("a1"));
    undo.endUndoGrouping();
    undo.beginUndoGrouping();
    a.set(QStringLiteral("a2"));
    b.set(QStringLiteral("b1"));
    undo.endUndoGrouping();

    undo.removeAllActionsWithTarget(&a);
    // Of the second step only b's inverse is left, so a keeps a2 although it changed in the same
    // group.
    undo.undo();
    EXPECT_EQ(a.text, QStringLiteral("a2"));
    EXPECT_EQ(b.text, QStringLiteral("b0"));
    EXPECT_FALSE(undo.canUndo()); // the first step held only actions on a: it is gone

    // The undo above left a redo step, and this adds an open disable; removeAllActions has to drop
    // the one and reset the other.
    undo.disableUndoRegistration();
    undo.removeAllActions();
    EXPECT_FALSE(undo.canRedo());
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
}

} // namespace undo_manager_test
