#include "PersistentProperties.h"

#include <QObject>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {
const QString key = QStringLiteral("NSView_Animated_ViewRepKey");
const QString other = QStringLiteral("NSView_Animated_ProgressKey");
} // namespace

TEST(PersistentPropertiesTest, KeepsValuesPerObjectAndLeavesNoEmptyEntries)
{
    int a = 0, b = 0;
    setPersistentProperty(&a, 1, key);
    setPersistentProperty(&b, 2, key);
    setPersistentProperty(&a, 0.5, other);
    EXPECT_EQ(persistentPropertyForKey(&a, key).toInt(), 1);
    EXPECT_EQ(persistentPropertyForKey(&b, key).toInt(), 2);

    removePersistentPropertyForKey(&a, key);
    EXPECT_TRUE(hasPersistentProperties(&a));
    setPersistentProperty(&a, QVariant(), other); // an empty value removes the key
    EXPECT_FALSE(hasPersistentProperties(&a));
    EXPECT_FALSE(persistentPropertyForKey(&a, key).isValid());

    removeAllPersistentProperties(&b);
    EXPECT_FALSE(hasPersistentProperties(&b));
}

TEST(PersistentPropertiesTest, AQObjectsEntriesGoWithIt)
{
    const void *address = nullptr;
    {
        QObject view;
        address = &view;
        setPersistentProperty(&view, QStringLiteral("state"), key);
        removePersistentPropertyForKey(&view, key);
        setPersistentProperty(&view, QStringLiteral("again"), key); // hooked once, still cleared below
        ASSERT_TRUE(hasPersistentProperties(address));
    }
    EXPECT_FALSE(hasPersistentProperties(address)); // a new object at this address starts clean
}

TEST(PersistentPropertiesTest, IsSafeFromSeveralThreads)
{
    std::vector<std::thread> threads;
    std::vector<int> objects(4);
    for (int &object : objects) {
        threads.emplace_back([&object] {
            for (int i = 0; i < 1000; ++i) {
                setPersistentProperty(&object, i, key);
                EXPECT_EQ(persistentPropertyForKey(&object, key).toInt(), i);
                removePersistentPropertyForKey(&object, key);
            }
        });
    }
    for (auto &t : threads)
        t.join();
    for (int &object : objects)
        EXPECT_FALSE(hasPersistentProperties(&object));
}
