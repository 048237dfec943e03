#pragma once

#include "Observable.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace platform {

// The user's settings: a persistent domain kept in an XML property list under
// $XDG_CONFIG_HOME/Corvane/<domain>.plist, over a registration domain of defaults that the program
// registers at start-up (the resource "UserDefaults.plist"). A value set by the user wins over the
// registered one; removing it brings the registered value back.
//
// Each change of a key is announced to its observers (observe(key, ...), values from valueForKey) and
// posted as "NSUserDefaultsDidChangeNotification" on the default centre. Changes are written soon after
// (on the next turn of the event loop, or at once without one) and by synchronize(), always through a
// temporary file renamed into place. A malformed settings file is reported (loadError()), moved aside as
// "<domain>.plist.malformed" so nothing is lost, and the program goes on with the registered defaults. When no
// copy can be kept (every numbered name taken), the file is left as it is and never written over.
//
// Reading is thread-safe; change settings on the main thread, where their observers live. The standard
// object also writes pending changes when the application is about to quit.
class UserDefaults : public Observable
{
public:
    inline static const QString DidChangeNotification = QStringLiteral("NSUserDefaultsDidChangeNotification");

    // The program's defaults (domain "Corvane" unless setStandardDomain named another before first use),
    // with the registration domain read from the resource "UserDefaults.plist".
    static UserDefaults &standardUserDefaults();
    static void setStandardDomain(const QString &domain);

    // A domain stored in the given file (tests, and small domains of our own).
    explicit UserDefaults(const QString &persistentPath);
    ~UserDefaults() override;

    static QString pathForDomain(const QString &domain);
    QString persistentPath() const { return m_path; }
    // Empty when the settings file was read without trouble (or did not exist).
    QString loadError() const;

    void registerDefaults(const QVariantMap &defaults);
    // Registers the property list resource "<name>.plist" of the bundle; false with the reason on failure.
    bool registerDefaultsFromResource(const QString &name = QStringLiteral("UserDefaults"), QString *error = nullptr);

    QVariant objectForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    float floatForKey(const QString &key) const;
    // Texts, and numbers as text; otherwise empty.
    QString stringForKey(const QString &key) const;
    QVariantList arrayForKey(const QString &key) const;
    QStringList stringArrayForKey(const QString &key) const;
    QVariantMap dictionaryForKey(const QString &key) const;
    QByteArray dataForKey(const QString &key) const;

    // An empty value removes the key. Values a property list cannot hold are refused (false).
    bool setObject(const QVariant &value, const QString &key);
    void setBool(bool value, const QString &key);
    void setInteger(qint64 value, const QString &key);
    void setDouble(double value, const QString &key);
    void setFloat(float value, const QString &key);
    void removeObjectForKey(const QString &key);

    // Writes pending changes now; false with the reason when the file cannot be written.
    bool synchronize(QString *error = nullptr);

    QVariantMap persistentDomain() const;
    QVariantMap registrationDomain() const;
    // Both domains merged, the persistent values winning.
    QVariantMap dictionaryRepresentation() const;

    QVariant valueForKey(const QString &key) const override;

private:
    void load();
    void changeKeys(const QStringList &keys, const std::function<void()> &apply);
    void scheduleWrite();

    QString m_path;
    mutable QMutex m_mutex;
    QVariantMap m_persistent;
    QVariantMap m_registration;
    QString m_loadError;
    bool m_dirty = false;
    // The settings file could not be read and no copy of it could be kept: it is never written over.
    bool m_leftAsItIs = false;
    bool m_writeScheduled = false;
    std::shared_ptr<UserDefaults *> m_self; // lets a scheduled write find out that the object is gone
};

} // namespace platform
