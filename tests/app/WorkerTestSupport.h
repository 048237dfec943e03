#pragma once

#include "ShellFixture.h"

#include <AlertRecord.h>
#include <KXAlertBar.h>
#include <KXAlertBarController.h>
#include <KXAlertBarView.h>
#include <MainThread.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

// The shell with its import, synchronisation and detection workers: waiting for them while the main thread
// serves their requests, and reading the alert bars from any thread.
class WorkerFixture : public ShellFixture
{
public:
    // Turns the event loop until done() holds; false after a minute (a hung worker fails the test).
    static bool spinUntil(const std::function<bool()> &done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 60000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    // The shown bar's type and text; from any thread.
    std::pair<QString, QString> currentAlert() const
    {
        return platform::MainThread::performAndWait([this] {
            KXAlertBar *bar = controller->alertBarController()->currentAlertBar();
            if (!bar)
                return std::pair<QString, QString>();
            return std::pair {bar->userInfo().value<AlertRecord>().type, bar->alertBarView()->text()};
        });
    }

    // Notes the shown bar's type when it differs from the last one noted; from any thread.
    void noteAlert()
    {
        const QString type = currentAlert().first;
        std::lock_guard<std::mutex> lock(m_alertsLock);
        if (alertTypes.isEmpty() || alertTypes.last() != type)
            alertTypes.append(type);
    }

    // Presses Cancel on the queued bar of the type; from any thread.
    void pressCancel(const QString &type)
    {
        platform::MainThread::performAndWait([&] {
            if (auto bar = controller->queuedAlertWithSpecificType(type))
                controller->buttonOneWasPressedForAlertBar(bar.get());
        });
    }

    QStringList alertTypes;

private:
    std::mutex m_alertsLock;
};
