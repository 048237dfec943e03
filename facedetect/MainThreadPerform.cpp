/*
 * With an application object, queues the function on that object's thread, even when called from
 * there.
 */
#include "MainThreadPerform.h"

#include <QCoreApplication>
#include <QMetaObject>

void asyncPerformOnMainThread(std::function<void()> function)
{
    if (!QCoreApplication::instance()) {
        function();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(function), Qt::QueuedConnection);
}
