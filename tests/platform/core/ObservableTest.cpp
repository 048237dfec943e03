/*
 * Tests key-value observing on a small model whose derived keys depend on stored ones. A setter
 * wraps its assignment in a change call, the old and new values are read through valueForKey, and
 * observers of the key and of the keys derived from it get a notice, which a log turns into a line
 * of text. The tests then cover nested changes, dependency cycles, observers that come and go
 * during a notice, and an object that is destroyed or copied while observed.
 */
#include "Observable.h"

#include <gtest/gtest.h>

#include <memory>

using platform::KeyValueChange;
using platform::Observable;
using platform::ObserverToken;

namespace {

// A small model object: "fullName" is derived from "first" and "last", "label" from "fullName".
class Person : public Observable
{
public:
    Person()
    {
        setKeysAffectingValueForKey(QStringLiteral("fullName"), {QStringLiteral("first"), QStringLiteral("last")});
        // Names "fullName" and not the stored keys, so a change of "last" reaches "label" through
        // two steps.
        setKeysAffectingValueForKey(QStringLiteral("label"), {QStringLiteral("fullName")});
    }

    void setFirst(const QString &v)
    {
        // The assignment is passed as a closure so that the old value can be read before it runs
        // and the new one after.
        changeValueForKey(QStringLiteral("first"), [&] { first = v; });
    }
    void setLast(const QString &v)
    {
        changeValueForKey(QStringLiteral("last"), [&] { last = v; });
    }

    // Notices take their values from here, so each observed key needs a branch, derived keys
    // included. An unknown key gives an invalid QVariant, which the log would print as empty text.
    QVariant valueForKey(const QString &key) const override
    {
        if (key == QLatin1String("first"))
            return first;
        if (key == QLatin1String("last"))
            return last;
        if (key == QLatin1String("fullName"))
            return QString(first + QLatin1Char(' ') + last);
        if (key == QLatin1String("label"))
            return QString(QStringLiteral("<") + first + QLatin1Char(' ') + last + QStringLiteral(">"));
        return {};
    }

    QString first = QStringLiteral("Ada");
    QString last = QStringLiteral("Byron");
};

// Records every notice as "key:old->new" (prior notices as "prior key:old").
struct Log
{
    QStringList lines;
    Observable::Observer observer()
    {
        // The closure points at this Log, so the log must outlive the token. The tests declare it
        // first, so it is destroyed after the token.
        return [this](const KeyValueChange &c) {
            if (c.isPrior)
                lines << QStringLiteral("prior %1:%2").arg(c.key, c.oldValue.toString());
            else
                lines << QStringLiteral("%1:%2->%3").arg(c.key, c.oldValue.toString(), c.newValue.toString());
        };
    }
};

} // namespace

TEST(ObservableTest, ReportsOldAndNewValuesAndPriorNotices)
{
    Person p;
    Log log;
    ObserverToken plain = p.observe(QStringLiteral("first"), log.observer());
    ObserverToken prior = p.observe(QStringLiteral("last"), log.observer(), Observable::Prior);
    // Calls the observer at once, with no old value, which is why "first:->Ada" heads the list. It
    // then gets later changes too, so setFirst logs two equal lines.
    ObserverToken initial = p.observe(QStringLiteral("first"), log.observer(), Observable::Initial);

    p.setFirst(QStringLiteral("Grace"));
    p.setLast(QStringLiteral("Hopper"));

    EXPECT_EQ(log.lines,
              QStringList({QStringLiteral("first:->Ada"), // the initial notice
                           QStringLiteral("first:Ada->Grace"), QStringLiteral("first:Ada->Grace"),
                           QStringLiteral("prior last:Byron"), QStringLiteral("last:Byron->Hopper")}));
}

TEST(ObservableTest, NestedChangesOfOneKeyPairInnermostFirst)
{
    Person p;
    Log log;
    ObserverToken token = p.observe(QStringLiteral("first"), log.observer());
    p.willChangeValueForKey(QStringLiteral("first"));
    p.first = QStringLiteral("B");
    p.willChangeValueForKey(QStringLiteral("first"));
    p.first = QStringLiteral("C");
    p.didChangeValueForKey(QStringLiteral("first"));
    p.didChangeValueForKey(QStringLiteral("first"));
    // Each did call takes the latest old value still open: B for the inner pair, then Ada for the
    // outer one. Both report C, the value at that moment.
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("first:B->C"), QStringLiteral("first:Ada->C")}));
}

TEST(ObservableTest, DerivedKeysAreAnnouncedThroughChains)
{
    Person p;
    Log log;
    ObserverToken full = p.observe(QStringLiteral("fullName"), log.observer());
    ObserverToken label = p.observe(QStringLiteral("label"), log.observer());

    p.setLast(QStringLiteral("Lovelace")); // nobody observes "last" itself

    EXPECT_EQ(log.lines,
              QStringList({QStringLiteral("fullName:Ada Byron->Ada Lovelace"),
                           QStringLiteral("label:<Ada Byron>-><Ada Lovelace>")}));
}

TEST(ObservableTest, DependencyCyclesDoNotLoop)
{
    Person p;
    // Closes a ring: first affects fullName, fullName affects label, and label affects first
    // again. One change must still give the observer of "label" a single notice.
    p.setKeysAffectingValueForKey(QStringLiteral("first"), {QStringLiteral("label")});
    Log log;
    ObserverToken token = p.observe(QStringLiteral("label"), log.observer());
    p.setFirst(QStringLiteral("X"));
    EXPECT_EQ(log.lines.size(), 1);
}

TEST(ObservableTest, TokensUnregisterAlsoDuringANotice)
{
    Person p;
    QStringList calls;
    ObserverToken second;
    ObserverToken first = p.observe(QStringLiteral("first"), [&](const KeyValueChange &) {
        calls << QStringLiteral("first");
        first.reset(); // removes itself
        second.reset(); // and the one after it, which must not be called any more
    });
    second = p.observe(QStringLiteral("first"), [&](const KeyValueChange &) { calls << QStringLiteral("second"); });
    ObserverToken added;
    ObserverToken third = p.observe(QStringLiteral("first"), [&](const KeyValueChange &) {
        calls << QStringLiteral("third");
        // Registers the extra observer on the first notice only; by the second its token is
        // active.
        if (!added.isActive())
            added
                = p.observe(QStringLiteral("first"), [&](const KeyValueChange &) { calls << QStringLiteral("added"); });
    });

    // Calls first and third. The second observer was removed before its turn, and the one added
    // during this notice is not called until the next.
    p.setFirst(QStringLiteral("X"));
    p.setFirst(QStringLiteral("Y"));

    EXPECT_EQ(calls,
              QStringList({QStringLiteral("first"), QStringLiteral("third"), QStringLiteral("third"),
                           QStringLiteral("added")}));
    EXPECT_FALSE(p.hasObserversForKey(QStringLiteral("last")));
}

TEST(ObservableTest, ObjectMayGoAwayBeforeItsTokensAndDuringANotice)
{
    // Held by a unique_ptr so that an observer can destroy the object in the middle of its own
    // notice.
    auto p = std::make_unique<Person>();
    int calls = 0;
    ObserverToken killer = p->observe(QStringLiteral("first"), [&](const KeyValueChange &) {
        ++calls;
        p.reset();
    });
    ObserverToken after = p->observe(QStringLiteral("first"), [&](const KeyValueChange &) { ++calls; });
    // The setter is still running on the object when the first observer destroys it. Delivery has
    // to stop there, so the second observer is not called and the count stays at 1.
    p->setFirst(QStringLiteral("X"));
    EXPECT_EQ(calls, 1);
    killer.reset(); // the object is gone: nothing to do, no crash
    after.reset();
}

TEST(ObservableTest, CopiesStartWithoutObservers)
{
    Person p;
    Log log;
    ObserverToken token = p.observe(QStringLiteral("fullName"), log.observer());
    Person copy = p;
    // Changes "fullName" on the copy while the token observes the original, so nothing may be
    // logged.
    copy.setFirst(QStringLiteral("Z"));
    EXPECT_TRUE(log.lines.isEmpty());
    ObserverToken onCopy = copy.observe(QStringLiteral("fullName"), log.observer());
    copy.setLast(QStringLiteral("Q")); // the dependency table came along
    EXPECT_EQ(log.lines, QStringList {QStringLiteral("fullName:Z Byron->Z Q")});
}
