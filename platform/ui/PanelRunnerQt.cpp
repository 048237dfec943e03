#include "PanelRunner.h"

#include "MainThread.h"
#include "Window.h"

#include <QDialog>
#include <QShortcut>

namespace platform {

namespace {

// Close Window (Ctrl+W) ends a panel as its Cancel button does, as it ends the program's other windows.
void closesWithCloseWindow(QDialog &dialog)
{
    auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), &dialog);
    QObject::connect(close, &QShortcut::activated, &dialog, &QDialog::reject);
}

} // namespace

int QtPanelRunner::runModal(RunnablePanel &panel)
{
    std::unique_ptr<QDialog> dialog = panel.makeDialog(nullptr);
    closesWithCloseWindow(*dialog);
    const int result = dialog->exec();
    return panel.finishDialog(*dialog, result);
}

void QtPanelRunner::beginSheet(RunnablePanel &panel, Window *parent, std::function<void(int)> done)
{
    // Window-modal: Qt keeps input from the parent while the dialog is open, and the dialog stays above it.
    QDialog *dialog = panel.makeDialog(parent).release();
    closesWithCloseWindow(*dialog);
    dialog->setWindowModality(Qt::WindowModal);
    // A sheet on a window that floats above the others (the full-screen browser) floats with it, above it.
    if (parent && parent->level() > Window::NormalWindowLevel)
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, &panel, done = std::move(done)](int result) {
        const int code = panel.finishDialog(*dialog, result);
        dialog->deleteLater();
        // The dialog ends inside its own key or click (Return in the name field): what the answer sets off may
        // close the parent and with it the dialog, so it runs once that event has been handled.
        if (done)
            MainThread::performOnNextTurn([done, code] { done(code); });
    });
    dialog->open();
    // It takes the keyboard itself, also where no window manager hands it over.
    dialog->activateWindow();
}

} // namespace platform
