/*
 * Covers how a notification center picks the observers for a post, what a notice carries, and what
 * happens when observers change during delivery or while another thread posts. An observer stays
 * registered as long as its token lives, so the tests keep tokens in locals and reset them to
 * unregister.
 */
#include "NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using platform::Notification;
using platform::NotificationCenter;
using platform::ObserverToken;

TEST(NotificationCenterTest, FiltersByNameAndObject)
{
    NotificationCenter center;
    int a = 0, b = 0;
    QStringList seen;
    // Builds an observer that logs its own label with the notice's name, so one list shows who was
    // called and in what order.
    auto recorder = [&seen](const QString &who) {
        return [&seen, who](const Notification &n) { seen << who + QLatin1Char(':') + n.name; };
    };
    ObserverToken byNameAndObject = center.addObserver(QStringLiteral("Moved"), &a, recorder(QStringLiteral("a")));
    ObserverToken byName = center.addObserver(QStringLiteral("Moved"), nullptr, recorder(QStringLiteral("any")));
    // An empty name matches every name, as a null object does every object above.
    ObserverToken byObject = center.addObserver(QString(), &b, recorder(QStringLiteral("b")));

    center.postNotificationName(QStringLiteral("Moved"), &a);
    center.postNotificationName(QStringLiteral("Moved"), &b);
    center.postNotificationName(QStringLiteral("Other"), &b);
    // Reaches nobody: two observers want "Moved" and the third wants b as the object.
    center.postNotificationName(QStringLiteral("Other"), nullptr);

    EXPECT_EQ(seen,
              QStringList({QStringLiteral("a:Moved"), QStringLiteral("any:Moved"), QStringLiteral("any:Moved"),
                           QStringLiteral("b:Moved"), QStringLiteral("b:Other")}));
}

TEST(NotificationCenterTest, CarriesUserInfoAndObjectValue)
{
    NotificationCenter center;
    Notification received;
    ObserverToken token = center.addObserver(QStringLiteral("KXTagsMovedToTrash"), nullptr,
                                             [&](const Notification &n) { received = n; });
    const QVariantList tags {QStringLiteral("Ann"), QStringLiteral("Bo")};
    center.postNotification(
        Notification {QStringLiteral("KXTagsMovedToTrash"), &center, {{QStringLiteral("k"), 7}}, tags});
    EXPECT_EQ(received.object, &center);
    EXPECT_EQ(received.userInfo.value(QStringLiteral("k")).toInt(), 7);
    EXPECT_EQ(received.objectValue.toList(), tags);
}

TEST(NotificationCenterTest, ObserversMayPostAndUnregisterDuringDelivery)
{
    NotificationCenter center;
    QStringList seen;
    ObserverToken second;
    ObserverToken first = center.addObserver(QStringLiteral("A"), nullptr, [&](const Notification &) {
        seen << QStringLiteral("first");
        second.reset();
        // The closure drops its own registration and then goes on using its captures, so it has to
        // stay alive until the call returns.
        first.reset();
        center.postNotificationName(QStringLiteral("B"));
    });
    second = center.addObserver(QStringLiteral("A"), nullptr,
                                [&](const Notification &) { seen << QStringLiteral("second"); });
    ObserverToken onB
        = center.addObserver(QStringLiteral("B"), nullptr, [&](const Notification &) { seen << QStringLiteral("B"); });

    center.postNotificationName(QStringLiteral("A"));
    // Both observers of "A" are gone by now, so this post adds nothing to the list.
    center.postNotificationName(QStringLiteral("A"));
    EXPECT_EQ(seen, QStringList({QStringLiteral("first"), QStringLiteral("B")}));
}

TEST(NotificationCenterTest, PostsFromSeveralThreadsWhileObserversComeAndGo)
{
    NotificationCenter center;
    std::atomic<int> delivered {0};
    // Registered before the poster starts, so it must see each of the 2000 posts, however the
    // transient observers come and go.
    ObserverToken steady = center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) { ++delivered; });
    std::thread poster([&] {
        for (int i = 0; i < 2000; ++i)
            center.postNotificationName(QStringLiteral("N"));
    });
    for (int i = 0; i < 2000; ++i) {
        ObserverToken transient = center.addObserver(QStringLiteral("N"), nullptr, [](const Notification &) {});
    }
    poster.join();
    // Read right after the join, so delivery must be complete when a post returns.
    EXPECT_EQ(delivered.load(), 2000);
}
