#include "PanelRunner.h"

#include "Window.h"

#include <QDialog>

namespace platform {

int QtPanelRunner::runModal(RunnablePanel &panel)
{
    std::unique_ptr<QDialog> dialog = panel.makeDialog(nullptr);
    const int result = dialog->exec();
    return panel.finishDialog(*dialog, result);
}

void QtPanelRunner::beginSheet(RunnablePanel &panel, Window *parent, std::function<void(int)> done)
{
    // Window-modal: Qt keeps input from the parent while the dialog is open, and the dialog stays above it.
    QDialog *dialog = panel.makeDialog(parent).release();
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, &panel, done = std::move(done)](int result) {
        const int code = panel.finishDialog(*dialog, result);
        dialog->deleteLater();
        if (done)
            done(code);
    });
    dialog->open();
}

} // namespace platform
