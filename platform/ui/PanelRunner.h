#pragma once

#include <QPointer>

#include <deque>
#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace platform {

class Window;

// A panel that a runner can show: modally for the whole application, or as a sheet on a window. The
// program's runner shows the panel's Qt dialog; tests install a runner that answers without a user.
class RunnablePanel
{
public:
    virtual ~RunnablePanel() = default;

    // The dialog that shows the panel, parented to `parent` (null for an application-modal panel).
    virtual std::unique_ptr<QDialog> makeDialog(QWidget *parent) = 0;
    // Takes the user's choices from the finished dialog and answers the panel's return code.
    virtual int finishDialog(QDialog &dialog, int dialogResult) = 0;
};

// Runs panels. runModal() blocks until the panel is answered (in the program a nested event loop runs
// meanwhile, as for any modal dialog); beginSheet() returns at once and calls `done` with the return code
// once the panel is answered, with the parent window blocked for input until then.
class PanelRunner
{
public:
    virtual ~PanelRunner() = default;

    virtual int runModal(RunnablePanel &panel) = 0;
    virtual void beginSheet(RunnablePanel &panel, Window *parent, std::function<void(int)> done) = 0;

    static PanelRunner &shared();
    // Installs a replacement; nullptr restores the runner on Qt dialogs. The caller keeps ownership.
    static void setShared(PanelRunner *runner);
};

// The runner on Qt dialogs.
class QtPanelRunner : public PanelRunner
{
public:
    int runModal(RunnablePanel &panel) override;
    void beginSheet(RunnablePanel &panel, Window *parent, std::function<void(int)> done) override;
};

// A runner for tests: it answers each panel through `answer` (which may set the panel's choices before it
// returns the code). Modal panels are answered at once; sheets wait until finishSheet() unless
// answersSheetsAtOnce is set, so a test can look at the blocked parent in between.
class RecordingPanelRunner : public PanelRunner
{
public:
    // Installs itself as the shared runner for its lifetime.
    RecordingPanelRunner();
    ~RecordingPanelRunner() override;
    RecordingPanelRunner(const RecordingPanelRunner &) = delete;
    RecordingPanelRunner &operator=(const RecordingPanelRunner &) = delete;

    int runModal(RunnablePanel &panel) override;
    void beginSheet(RunnablePanel &panel, Window *parent, std::function<void(int)> done) override;

    // Answers the oldest waiting sheet; false when none waits.
    bool finishSheet();
    int waitingSheets() const { return int(m_sheets.size()); }

    std::function<int(RunnablePanel &)> answer = [](RunnablePanel &) { return 0; };
    bool answersSheetsAtOnce = false;
    int modalRuns = 0;

private:
    struct WaitingSheet
    {
        RunnablePanel *panel;
        std::function<void(int)> done;
    };
    std::deque<WaitingSheet> m_sheets;
    PanelRunner *m_previous = nullptr;
};

} // namespace platform
