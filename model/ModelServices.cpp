#include "ModelServices.h"

#include "KXValueTransformers.h"
#include "LibraryArchive.h"
#include "LibraryPictureServices.h"

#include <QDebug>
#include <QMutex>
#include <QSet>

#include <atomic>

namespace {

std::atomic<bool> g_required {false};
std::atomic<ModelServices::MissingServiceHandler> g_handler {nullptr};

} // namespace

void ModelServices::installProductionServices()
{
    LibraryArchive::registerClasses();
    LibraryPictureServices::install();
    registerKXValueTransformers();
    g_required = true;
}

bool ModelServices::productionServicesRequired()
{
    return g_required.load();
}

void ModelServices::reportMissingService(const char *service)
{
    if (!g_required.load())
        return;
    const QString name = QString::fromLatin1(service);
    if (const MissingServiceHandler handler = g_handler.load()) {
        handler(name);
        return;
    }
#ifndef NDEBUG
    qFatal("The program uses %s before installing it at start-up", service);
#else
    static QMutex mutex;
    static QSet<QString> reported;
    QMutexLocker locker(&mutex);
    if (!reported.contains(name)) {
        reported.insert(name);
        qWarning().noquote() << "The program uses" << name << "before installing it at start-up;"
                             << "going on with the plain default";
    }
#endif
}

void ModelServices::setProductionServicesRequiredForTesting(bool required)
{
    g_required = required;
}

void ModelServices::setMissingServiceHandlerForTesting(MissingServiceHandler handler)
{
    g_handler = handler;
}
