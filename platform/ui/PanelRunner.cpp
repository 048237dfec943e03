/*
 * Selects the runner that shows panels, and implements the recording one, which queues sheets and
 * answers them in order.
 */
#include "PanelRunner.h"

namespace platform {

namespace {

// Null selects the Qt runner in shared().
PanelRunner *installedRunner = nullptr;

} // namespace

PanelRunner &PanelRunner::shared()
{
    static QtPanelRunner qtRunner;
    return installedRunner ? *installedRunner : qtRunner;
}

void PanelRunner::setShared(PanelRunner *runner)
{
    installedRunner = runner;
}

// Remembering the previous runner lets recorders nest, provided they are destroyed in reverse
// order.
RecordingPanelRunner::RecordingPanelRunner()
    : m_previous(installedRunner)
{
    setShared(this);
}

RecordingPanelRunner::~RecordingPanelRunner()
{
    setShared(m_previous);
}

int RecordingPanelRunner::runModal(RunnablePanel &panel)
{
    ++modalRuns;
    return answer(panel);
}

void RecordingPanelRunner::beginSheet(RunnablePanel &panel, Window *, std::function<void(int)> done)
{
    m_sheets.push_back({&panel, std::move(done)});
    if (answersSheetsAtOnce)
        finishSheet();
}

bool RecordingPanelRunner::finishSheet()
{
    if (m_sheets.empty())
        return false;
    WaitingSheet sheet = std::move(m_sheets.front());
    // The sheet leaves the queue before any callback runs, so a callback can begin another sheet.
    m_sheets.pop_front();
    const int code = answer(*sheet.panel);
    if (sheet.done)
        sheet.done(code);
    return true;
}

} // namespace platform
