/*
 * Keeps one process-wide table of factories behind a read-write lock, so that lookups can run side
 * by side while a registration has the table to itself.
 */
#include "Codable.h"

#include <QHash>
#include <QReadWriteLock>

namespace platform {

namespace {

struct Registry
{
    QReadWriteLock lock;
    QHash<QString, CodableRegistry::Factory> factories;
};

Registry &registry()
{
    // Built on the first call, so registrations made during static initialisation find it ready.
    static Registry instance;
    return instance;
}

} // namespace

void CodableRegistry::registerClass(const QString &name, Factory factory)
{
    QWriteLocker locker(&registry().lock);
    registry().factories.insert(name, std::move(factory));
}

CodableRegistry::Factory CodableRegistry::factory(const QString &name)
{
    QReadLocker locker(&registry().lock);
    // An unknown name gives an empty function, which must be tested before it is called.
    return registry().factories.value(name);
}

bool CodableRegistry::isRegistered(const QString &name)
{
    QReadLocker locker(&registry().lock);
    return registry().factories.contains(name);
}

} // namespace platform
