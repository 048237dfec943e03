#pragma once

#include "ArchiveValues.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;

// Everything the keyed archiver writes as a classed object. A class writes its fields in encodeWithCoder()
// and reads them in initWithCoder(). The unarchiver makes the empty object with the class's registered
// factory and registers it before calling initWithCoder(), so objects that refer to each other in a cycle
// decode to the same instances.
class Codable
{
public:
    virtual ~Codable() = default;

    // The name written as "$classname" and looked up in the class registry when reading.
    virtual QString className() const = 0;
    // The class and its ancestors, most derived first, as "$classes" lists them.
    virtual QStringList classChain() const { return {className(), QStringLiteral("NSObject")}; }

    virtual void encodeWithCoder(KeyedArchiver &coder) const = 0;
    virtual void initWithCoder(KeyedUnarchiver &coder) = 0;
};

// Class name -> factory of an empty object. Only registered classes are made when reading an archive; an
// unknown class is read into an opaque placeholder instead. Thread-safe.
class CodableRegistry
{
public:
    using Factory = std::function<CodablePtr()>;

    static void registerClass(const QString &name, Factory factory);
    static Factory factory(const QString &name);
    static bool isRegistered(const QString &name);
};

template<class T> void registerCodableClass(const QString &name)
{
    CodableRegistry::registerClass(name, [] { return std::make_shared<T>(); });
}

} // namespace platform
