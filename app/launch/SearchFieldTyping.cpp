#include "SearchFieldTyping.h"

#include "AppController.h"
#include "MainWindow.h"
#include "PlaceDriver.h"

#include <FieldEditor.h>
#include <TextField.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int PollMilliseconds = 100;

} // namespace

bool SearchFieldTyping::type(MainWindow *window, const QString &text)
{
    if (!window->searchField()->selectText())
        return false;
    platform::FieldEditor *editor = window->searchField()->currentEditor();
    if (!editor)
        return false;
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor->lineEdit(), &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor->lineEdit(), &release);
    }
    return true;
}

void SearchFieldTyping::typeWhenOpen(AppController *controller, const QString &text, std::function<void()> done)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(PollMilliseconds);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, controller, text, done] {
        MainWindow *window = controller->mainWindow();
        // Typed once the library's photos that had no place yet have theirs, so that their places are found.
        if (controller->startOutcome() == AppController::StartOutcome::Pending || !window || !window->isVisible()
            || controller->placeDriver().busy())
            return;
        poll->stop();
        poll->deleteLater();
        if (type(window, text)) {
            // What the search found, as the status line says it, for whoever started the program.
            std::printf("search \"%s\": %s\n", qPrintable(text), qPrintable(window->statusText()));
            std::fflush(stdout);
        }
        if (done)
            done();
    });
    poll->start();
}
