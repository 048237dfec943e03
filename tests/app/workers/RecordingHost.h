#pragma once

#include <WorkerHost.h>

#include <QStringList>

#include <atomic>
#include <mutex>

// A shell without a window that notes what a worker asks of it: the bands its bars show, the due marks, and
// its other requests in order ("Import bar 3", "close Detection", "ended Import saved"). Its bars say Cancel
// from the chosen question on, asked by the chosen work.
struct RecordingHost : WorkerHost
{
    static QString nameOf(Work work)
    {
        switch (work) {
        case Work::Import:
            return QStringLiteral("Import");
        case Work::Synchronisation:
            return QStringLiteral("Synchronisation");
        case Work::Names:
            return QStringLiteral("Names");
        case Work::Detection:
            break;
        }
        return QStringLiteral("Detection");
    }

    struct Bar : Progress
    {
        Bar(RecordingHost &host, Work work)
            : host(host)
            , work(work)
        { }
        void show(float done) override { host.note(host.bands, QString::number(done, 'f', 2)); }
        bool cancelled() const override
        {
            return work == host.cancelWork && host.cancelAt > 0 && ++asked >= host.cancelAt;
        }
        RecordingHost &host;
        Work work;
        mutable std::atomic<int> asked {0};
    };

    void note(QStringList &list, const QString &entry)
    {
        std::lock_guard<std::mutex> locked(lock);
        list << entry;
    }
    QStringList taken(const QStringList &list)
    {
        std::lock_guard<std::mutex> locked(lock);
        return list;
    }

    void showProgress(Work work, qsizetype total) override
    {
        note(calls, QStringLiteral("%1 bar %2").arg(nameOf(work)).arg(total));
    }
    std::shared_ptr<Progress> progress(Work work) override { return std::make_shared<Bar>(*this, work); }
    void closeProgress(Work work) override { note(calls, QStringLiteral("close ") + nameOf(work)); }
    void tellFacesFound() override { note(calls, QStringLiteral("faces found")); }
    void markLibraryDue() override { ++dueMarks; }
    void facesDescribed(int count) override { note(calls, QStringLiteral("described %1").arg(count)); }
    void recognitionUnavailable() override { note(calls, QStringLiteral("recognition unavailable")); }
    void addWithoutRedraw(const std::function<void()> &add) override
    {
        ++added;
        add();
    }
    void photoDetected(const PhotoPtr &) override { ++detected; }
    void showLibrary() override { note(calls, QStringLiteral("library")); }
    void showFirstGuideStep() override { note(calls, QStringLiteral("guide")); }
    bool workEnded(Work work, bool saveNow) override
    {
        note(calls, QStringLiteral("ended ") + nameOf(work) + (saveNow ? QStringLiteral(" saved") : QString()));
        return true;
    }
    // The bar's text when files were left out.
    void importEnded(const ImportReport &report, bool quitting) override
    {
        if (!report.complete() && !quitting)
            note(calls, report.alertText());
    }

    // Forgets what earlier runs recorded; the bars of `work` say Cancel from question `at` (0: never).
    void startOver(Work work, int at)
    {
        std::lock_guard guard(lock);
        calls.clear();
        bands.clear();
        dueMarks = 0;
        added = 0;
        detected = 0;
        cancelWork = work;
        cancelAt = at;
    }

    Work cancelWork = Work::Import;
    int cancelAt = 0; // the question from which the bars of cancelWork say Cancel; 0: never

    std::mutex lock;
    QStringList calls;
    QStringList bands;
    std::atomic<int> dueMarks {0};
    std::atomic<int> added {0}; // photos added without redrawing
    std::atomic<int> detected {0}; // photos whose detection was handed on
};
