/*
 * Delivers notices to handlers kept in a mutex-guarded list that is shared by the center and,
 * through weak pointers, by the removal closures given to the tokens. Posting copies the matching
 * entries under the lock and calls them after releasing it. Because such a copy can outlast a
 * removal, each entry also carries an atomic alive flag that is read just before its handler is
 * called.
 */
#include "NotificationCenter.h"

#include <atomic>

namespace platform {

struct NotificationCenter::Entry
{
    QString name;
    // Compared as an address only, never dereferenced. An observer of one object does not get
    // notices posted with a null object.
    const void *object = nullptr;
    Handler handler;
    std::atomic<bool> alive {true};

    bool matches(const Notification &n) const
    {
        return (name.isEmpty() || name == n.name) && (!object || object == n.object);
    }
};

struct NotificationCenter::Registry
{
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
};

NotificationCenter::NotificationCenter()
    : m_registry(std::make_shared<Registry>())
{ }

NotificationCenter::~NotificationCenter()
{
    std::lock_guard<std::mutex> locker(m_registry->mutex);
    for (const auto &entry : m_registry->entries)
        entry->alive = false;
    m_registry->entries.clear();
}

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

ObserverToken NotificationCenter::addObserver(const QString &name, const void *object, Handler handler)
{
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->object = object;
    entry->handler = std::move(handler);
    {
        std::lock_guard<std::mutex> locker(m_registry->mutex);
        m_registry->entries.push_back(entry);
    }
    // Weak pointers let a token outlive the center: its closure then finds no registry and
    // returns.
    std::weak_ptr<Registry> weakRegistry = m_registry;
    std::weak_ptr<Entry> weakEntry = entry;
    return ObserverToken([weakRegistry, weakEntry] {
        auto registry = weakRegistry.lock();
        auto entry = weakEntry.lock();
        if (!registry || !entry)
            return;
        // Cleared before waiting for the mutex, so a delivery that already holds this entry in its
        // snapshot skips it from here on.
        entry->alive = false;
        std::lock_guard<std::mutex> locker(registry->mutex);
        std::erase(registry->entries, entry);
    });
}

void NotificationCenter::postNotification(const Notification &notification)
{
    std::vector<std::shared_ptr<Entry>> snapshot;
    {
        std::lock_guard<std::mutex> locker(m_registry->mutex);
        for (const auto &entry : m_registry->entries) {
            if (entry->matches(notification))
                snapshot.push_back(entry);
        }
    }
    // Handlers run outside the lock, so that they may post, observe and remove observers themselves.
    for (const auto &entry : snapshot) {
        if (entry->alive)
            entry->handler(notification);
    }
}

void NotificationCenter::postNotificationName(const QString &name, const void *object, const QVariantMap &userInfo)
{
    postNotification(Notification {name, object, userInfo, QVariant()});
}

} // namespace platform
