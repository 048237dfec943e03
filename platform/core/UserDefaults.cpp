#include "UserDefaults.h"

#include "Bundle.h"
#include "IntegerValue.h"
#include "MainThread.h"
#include "NotificationCenter.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

namespace platform {

namespace {

QString standardDomainName = QStringLiteral("Corvane");

bool isNumber(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool || platform::isNumberValue(value);
}

// A text's truth as the platform reads it: after blanks, a sign and zeros, one of "YyTt" or a digit 1-9.
bool boolValueOfText(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    if (i >= text.size())
        return false;
    const char16_t c = text.at(i).unicode();
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

} // namespace

UserDefaults &UserDefaults::standardUserDefaults()
{
    static UserDefaults *defaults = [] {
        auto *d = new UserDefaults(pathForDomain(standardDomainName));
        QString error;
        if (!d->registerDefaultsFromResource(QStringLiteral("UserDefaults"), &error))
            qWarning("UserDefaults: %s", qPrintable(error));
        // The program's own object lives to the end of the process: write what is pending at quit, when
        // the event loop will not turn again.
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [d] { d->synchronize(); });
        return d;
    }();
    return *defaults;
}

void UserDefaults::setStandardDomain(const QString &domain)
{
    standardDomainName = domain;
}

QString UserDefaults::pathForDomain(const QString &domain)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Corvane/")
        + domain + QStringLiteral(".plist");
}

UserDefaults::UserDefaults(const QString &persistentPath)
    : m_path(persistentPath)
    , m_self(std::make_shared<UserDefaults *>(this))
{
    load();
}

UserDefaults::~UserDefaults()
{
    if (m_dirty)
        synchronize();
}

void UserDefaults::load()
{
    if (!QFileInfo::exists(m_path))
        return;
    QString error;
    const QVariant root = PropertyList::readFile(m_path, &error);
    if (root.typeId() == QMetaType::QVariantMap) {
        m_persistent = root.toMap();
        return;
    }
    if (error.isEmpty())
        error = QStringLiteral("the settings are not a dictionary");
    m_loadError = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), error);
    qWarning("UserDefaults: %s; using the defaults", qPrintable(m_loadError));
    // Keep the unreadable file for the user instead of writing over it later, under the first of
    // "NAME.malformed", "NAME.malformed.2", ... where nothing stands: an earlier such copy is never replaced.
    const QByteArray from = QFile::encodeName(m_path);
    constexpr int kMostCopies = 1000;
    for (int number = 1; number <= kMostCopies; ++number) {
        const QString aside
            = m_path + QStringLiteral(".malformed") + (number == 1 ? QString() : u'.' + QString::number(number));
        const QByteArray to = QFile::encodeName(aside);
        int moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL) {
            // A file system without the flag: the name is taken only when nothing stands there.
            struct stat status;
            if (::lstat(to.constData(), &status) == 0)
                continue;
            moved = ::rename(from.constData(), to.constData());
        }
        if (moved == 0)
            return;
        if (errno != EEXIST)
            break;
    }
    // No copy could be kept: the file stays as it is, and nothing is ever written over it.
    m_leftAsItIs = true;
    m_loadError += QStringLiteral("; no copy of it could be kept, so it is left as it is and the settings are not saved");
    qWarning("UserDefaults: could not move %s aside; it is left as it is", qPrintable(m_path));
}

QString UserDefaults::loadError() const
{
    QMutexLocker locker(&m_mutex);
    return m_loadError;
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    changeKeys(defaults.keys(), [&] {
        for (auto it = defaults.begin(); it != defaults.end(); ++it)
            m_registration.insert(it.key(), it.value());
    });
}

bool UserDefaults::registerDefaultsFromResource(const QString &name, QString *error)
{
    const QString path = Bundle::mainBundle().pathForResource(name, QStringLiteral("plist"));
    QString why;
    if (path.isEmpty()) {
        why = QStringLiteral("the resource %1.plist is missing").arg(name);
    } else {
        const QVariant root = PropertyList::readFile(path, &why);
        if (root.typeId() == QMetaType::QVariantMap) {
            registerDefaults(root.toMap());
            return true;
        }
        if (why.isEmpty())
            why = QStringLiteral("not a dictionary");
        why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
    }
    if (error)
        *error = why;
    return false;
}

QVariant UserDefaults::objectForKey(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    const auto it = m_persistent.constFind(key);
    return it != m_persistent.constEnd() ? *it : m_registration.value(key);
}

QVariant UserDefaults::valueForKey(const QString &key) const
{
    return objectForKey(key);
}

bool UserDefaults::boolForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString)
        return boolValueOfText(v.toString());
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return v.toDouble() != 0.0;
    return isNumber(v) && integerValue(v) != 0;
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return isNumber(v) || v.typeId() == QMetaType::QString ? integerValue(v) : 0;
}

double UserDefaults::doubleForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? d : double(integerValue(v));
    }
    return isNumber(v) ? v.toDouble() : 0.0;
}

float UserDefaults::floatForKey(const QString &key) const
{
    return static_cast<float>(doubleForKey(key));
}

QString UserDefaults::stringForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return isNumber(v) ? v.toString() : QString();
}

QVariantList UserDefaults::arrayForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList ? v.toList() : QVariantList();
}

// An array of which every element is a text; otherwise empty.
QStringList UserDefaults::stringArrayForKey(const QString &key) const
{
    QStringList strings;
    for (const QVariant &element : arrayForKey(key)) {
        if (element.typeId() != QMetaType::QString)
            return {};
        strings.append(element.toString());
    }
    return strings;
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

QByteArray UserDefaults::dataForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

bool UserDefaults::setObject(const QVariant &value, const QString &key)
{
    if (!value.isValid()) {
        removeObjectForKey(key);
        return true;
    }
    if (!PropertyList::isPropertyListValue(value)) {
        qWarning("UserDefaults: a value of type %s cannot be stored under \"%s\"", value.typeName(), qPrintable(key));
        return false;
    }
    changeKeys({key}, [&] {
        m_persistent.insert(key, value);
        m_dirty = true;
    });
    scheduleWrite();
    return true;
}

void UserDefaults::setBool(bool value, const QString &key)
{
    setObject(value, key);
}

void UserDefaults::setInteger(qint64 value, const QString &key)
{
    setObject(qlonglong(value), key);
}

void UserDefaults::setDouble(double value, const QString &key)
{
    setObject(value, key);
}

void UserDefaults::setFloat(float value, const QString &key)
{
    setObject(double(value), key);
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    {
        QMutexLocker locker(&m_mutex);
        if (!m_persistent.contains(key))
            return;
    }
    changeKeys({key}, [&] {
        m_persistent.remove(key);
        m_dirty = true;
    });
    scheduleWrite();
}

void UserDefaults::changeKeys(const QStringList &keys, const std::function<void()> &apply)
{
    for (const QString &key : keys)
        willChangeValueForKey(key);
    {
        QMutexLocker locker(&m_mutex);
        apply();
    }
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        didChangeValueForKey(*it);
    NotificationCenter::defaultCenter().postNotificationName(DidChangeNotification, this);
}

void UserDefaults::scheduleWrite()
{
    if (!MainThread::isMainThread()) {
        synchronize();
        return;
    }
    if (m_writeScheduled)
        return;
    m_writeScheduled = true;
    std::weak_ptr<UserDefaults *> self = m_self;
    MainThread::performOnNextTurn([self] {
        if (auto defaults = self.lock()) {
            (*defaults)->m_writeScheduled = false;
            (*defaults)->synchronize();
        }
    });
}

bool UserDefaults::synchronize(QString *error)
{
    QVariantMap snapshot;
    {
        QMutexLocker locker(&m_mutex);
        if (!m_dirty)
            return true;
        if (m_leftAsItIs) {
            // Said once, when the file was read.
            if (error)
                *error = m_loadError;
            return false;
        }
        snapshot = m_persistent;
        m_dirty = false;
    }
    QString why;
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        why = QStringLiteral("cannot make the folder of %1").arg(QDir::toNativeSeparators(m_path));
    else if (PropertyList::writeFile(m_path, snapshot, PropertyList::Format::Xml, &why))
        return true;
    if (why.isEmpty())
        why = QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(m_path));
    qWarning("UserDefaults: %s", qPrintable(why));
    {
        QMutexLocker locker(&m_mutex);
        m_dirty = true; // try again with the next change or synchronize
    }
    if (error)
        *error = why;
    return false;
}

QVariantMap UserDefaults::persistentDomain() const
{
    QMutexLocker locker(&m_mutex);
    return m_persistent;
}

QVariantMap UserDefaults::registrationDomain() const
{
    QMutexLocker locker(&m_mutex);
    return m_registration;
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    QMutexLocker locker(&m_mutex);
    QVariantMap merged = m_registration;
    for (auto it = m_persistent.begin(); it != m_persistent.end(); ++it)
        merged.insert(it.key(), it.value());
    return merged;
}

} // namespace platform
