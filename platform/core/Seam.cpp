#include "Seam.h"

#include <QDebug>
#include <QMutex>
#include <QSet>

namespace platform {

namespace {

std::atomic<bool> g_required {false};
std::atomic<Seams::Handler> g_notifier {nullptr};
std::atomic<Seams::Handler> g_testHandler {nullptr};

} // namespace

void Seams::setRequired(bool required)
{
    g_required = required;
}

bool Seams::required()
{
    return g_required.load();
}

void Seams::setMissingNotifier(Handler notifier)
{
    g_notifier = notifier;
}

void Seams::setMissingHandlerForTesting(Handler handler)
{
    g_testHandler = handler;
}

void Seams::reportMissing(const char *service)
{
    if (!g_required.load())
        return;
    const QString name = QString::fromLatin1(service);
    if (const Handler handler = g_testHandler.load()) {
        handler(name);
        return;
    }
#ifndef NDEBUG
    qFatal("The program uses %s before installing it at start-up", service);
#else
    static QMutex mutex;
    static QSet<QString> reported;
    {
        QMutexLocker locker(&mutex);
        if (reported.contains(name))
            return;
        reported.insert(name);
    }
    qCritical().noquote() << "The program uses" << name << "before installing it at start-up";
    if (const Handler notifier = g_notifier.load())
        notifier(name);
#endif
}

} // namespace platform
