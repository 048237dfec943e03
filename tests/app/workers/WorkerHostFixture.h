#pragma once

#include "LibraryFixture.h"
#include "RecordingHost.h"

#include <FaceDetectionDriver.h>
#include <WorkerActivity.h>

#include <MainThread.h>
#include <ManualClock.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <functional>

// A worker on its own: a fresh library, the manual clock, the activity record and a recording host, with the
// face detection that the import and the synchronisation hand over to. Each photo has one face.
class WorkerHostFixture : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        faces.setPoolSize(2);
        faces.setFaceFinder([](const FaceDetectionPhoto &) {
            return QVariantList {QVariantMap {{QStringLiteral("xScale"), 0.1},
                                              {QStringLiteral("yScale"), 0.2},
                                              {QStringLiteral("wScale"), 0.1},
                                              {QStringLiteral("hScale"), 0.1}}};
        });
    }

    // Runs the body on a thread of its own, as the program runs a worker, and turns the event loop (which serves
    // the worker's main-thread steps) until it has returned; false after a minute.
    static bool runWorker(const std::function<void()> &body)
    {
        std::atomic<bool> done {false};
        platform::MainThread::startDetachedThread([&] {
            body();
            done = true;
        });
        QElapsedTimer waited;
        waited.start();
        while (!done && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done;
    }

    platform::ManualClock clock;
    platform::ManualClock::Installer installedClock {clock};
    WorkerActivity activity;
    RecordingHost host;
    FaceDetectionDriver faces {host, activity};
};
