/*
 * Stands in for a manager through an archive whose root object carries the manager's class name
 * but no state. Saving encodes a fresh empty root, and loading only checks that the bytes decode
 * without an error. The constructor comes first because it makes the class name known to the
 * decoder.
 */
#include "ManagerArchive.h"

#include <Codable.h>
#include <KeyedArchiver.h>
#include <KeyedUnarchiver.h>

#include <QCoreApplication>

namespace {

// Writes and reads no fields, so only the class name given at construction tells one root from
// another.
class EmptyRoot : public platform::Codable
{
public:
    explicit EmptyRoot(const QString &className = QString())
        : m_className(className)
    { }
    QString className() const override { return m_className; }
    void encodeWithCoder(platform::KeyedArchiver &) const override { }
    void initWithCoder(platform::KeyedUnarchiver &) override { }

private:
    QString m_className;
};

} // namespace

EmptyManagerArchive::EmptyManagerArchive(const QString &className, const QString &filename)
    : m_className(className)
    , m_filename(filename)
{
    // The real manager registers its own class when it lands; until then an empty one reads the archive.
    if (!platform::CodableRegistry::isRegistered(className))
        platform::CodableRegistry::registerClass(className,
                                                 [className] { return std::make_shared<EmptyRoot>(className); });
}

QByteArray EmptyManagerArchive::archivedData(QString *error) const
{
    return platform::KeyedArchiver::archivedDataWithRootObject(std::make_shared<EmptyRoot>(m_className), error);
}

bool EmptyManagerArchive::loadArchivedData(const QByteArray &bytes, QString *error)
{
    platform::KeyedUnarchiver unarchiver(bytes);
    // The decoded object is dropped: the call is made for the error it may leave on the
    // unarchiver.
    unarchiver.decodeObject(QLatin1String(platform::KeyedArchiver::kRootKey));
    if (unarchiver.hasError()) {
        if (error)
            *error = unarchiver.errorString();
        return false;
    }
    return true;
}
