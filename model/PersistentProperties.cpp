/*
 * Stores values per object address and key in one process-wide table. Each function takes the
 * table's mutex for itself, so none may call another while holding it. Setting a property on a
 * QObject first stores the value through the plain overload, then connects once to the object's
 * destruction, which clears both its entries and the note that it was hooked.
 */
#include "PersistentProperties.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariantMap>
#include <mutex>

namespace {

struct PropertyTable
{
    std::mutex mutex;
    QHash<const void *, QVariantMap> entries;
    QSet<const void *> hookedObjects; // QObjects whose destruction already clears their entries
};

// Made on first use under the language's thread-safe initialisation, whichever thread comes first.
PropertyTable &table()
{
    static PropertyTable t;
    return t;
}

void forgetDestroyedObject(const void *object)
{
    PropertyTable &t = table();
    std::lock_guard<std::mutex> locker(t.mutex);
    t.entries.remove(object);
    t.hookedObjects.remove(object);
}

} // namespace

void setPersistentProperty(const void *object, const QVariant &value, const QString &key)
{
    if (!object)
        return;
    if (!value.isValid()) {
        // Called before the lock is taken, because the removal locks the same mutex and std::mutex
        // cannot be locked twice by one thread.
        removePersistentPropertyForKey(object, key);
        return;
    }
    PropertyTable &t = table();
    std::lock_guard<std::mutex> locker(t.mutex);
    t.entries[object].insert(key, value);
}

void setPersistentProperty(const QObject *object, const QVariant &value, const QString &key)
{
    if (!object)
        return;
    // The cast picks the other overload; without it this function would call itself without end.
    setPersistentProperty(static_cast<const void *>(object), value, key);
    PropertyTable &t = table();
    std::lock_guard<std::mutex> locker(t.mutex);
    if (t.hookedObjects.contains(object))
        return;
    t.hookedObjects.insert(object);
    // Used only as a key, never dereferenced, since the object is already being destroyed when the
    // lambda runs.
    const void *identity = object;
    QObject::connect(object, &QObject::destroyed, [identity] { forgetDestroyedObject(identity); });
}

QVariant persistentPropertyForKey(const void *object, const QString &key)
{
    PropertyTable &t = table();
    std::lock_guard<std::mutex> locker(t.mutex);
    const auto it = t.entries.constFind(object);
    return it == t.entries.constEnd() ? QVariant() : it->value(key);
}

void removePersistentPropertyForKey(const void *object, const QString &key)
{
    PropertyTable &t = table();
    std::lock_guard<std::mutex> locker(t.mutex);
    const auto it = t.entries.find(object);
    if (it == t.entries.end())
        return;
    it->remove(key);
    if (it->isEmpty())
        t.entries.erase(it);
}

void removeAllPersistentProperties(const void *object)
{
    PropertyTable &t = table();
    std::lock_guard<std::mutex> locker(t.mutex);
    // hookedObjects keeps the object: its connection still stands, and a later property must not
    // add a second one.
    t.entries.remove(object);
}

bool hasPersistentProperties(const void *object)
{
    PropertyTable &t = table();
    std::lock_guard<std::mutex> locker(t.mutex);
    return t.entries.contains(object);
}
