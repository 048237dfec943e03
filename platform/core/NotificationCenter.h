#pragma once

#include "ObserverToken.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <mutex>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// A named notice. `object` is the identity of the sender that observers filter by (nullptr: none);
// `objectValue` carries the object itself where receivers read it (an array of records, for example).
struct Notification
{
    QString name;
    const void *object = nullptr;
    QVariantMap userInfo;
    QVariant objectValue;
};

// The in-process notification centre: delivery is synchronous, on the posting thread, to the observers
// in the order they registered. An observer asks for one name or any name (empty name) from one
// object or any object (nullptr). Observers may be added and removed from any thread and during a
// delivery: a removed observer is never called again once its token is gone (except a call already
// running on another thread), an added one gets the next notice.
class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification &)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    static NotificationCenter &defaultCenter();

    [[nodiscard]] ObserverToken addObserver(const QString &name, const void *object, Handler handler);

    void postNotification(const Notification &notification);
    void postNotificationName(const QString &name, const void *object = nullptr,
                              const QVariantMap &userInfo = QVariantMap());

private:
    struct Entry;
    struct Registry;

    std::shared_ptr<Registry> m_registry;
};

} // namespace platform
