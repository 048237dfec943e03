#pragma once

#include "AlertTypes.h"

#include <QMetaType>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

// The caller's extra information of an alert. It is shared, not copied: a worker keeps it and reads the
// cancel flag while the main thread sets it, and the bar's owner sees the counts the worker writes. Every
// access takes the lock, so either side may use it from any thread.
class AlertExtraInfo
{
public:
    AlertExtraInfo() = default;
    explicit AlertExtraInfo(const QVariantMap &values)
        : m_values(values)
    { }

    QVariant value(const QString &key) const
    {
        QMutexLocker locker(&m_lock);
        return m_values.value(key);
    }
    void setValue(const QString &key, const QVariant &value)
    {
        QMutexLocker locker(&m_lock);
        m_values.insert(key, value);
    }
    bool cancelRequested() const { return value(AlertKey::CancelAction).toBool(); }

private:
    mutable QMutex m_lock;
    QVariantMap m_values;
};

// What each bar carries: its type and the caller's extra information (none when the caller gave none).
struct AlertRecord
{
    QString type;
    std::shared_ptr<AlertExtraInfo> extraInfo;
};
Q_DECLARE_METATYPE(AlertRecord)
