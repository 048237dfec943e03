#pragma once

#include "AppController.h"
#include "MainWindow.h"

#include <ManualClock.h>
#include <ObjectManager.h>
#include <PanelRunner.h>

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace platform {
class Button;
}

// The shell on a private library package: the real main window (offscreen), the application controller,
// a manual clock for the timers, and panels answered by the test.
class ShellFixture : public ::testing::Test
{
public:
    void SetUp() override;
    void TearDown() override;

    // Makes the window and the controller and runs the start-up, including the library's opening.
    void start();
    // A saved library in the package with the given photos, face boxes on each, and optionally a tag "Anna"
    // on the first face.
    void writeLibrary(int photos, int boxesPerPhoto = 0, bool tagFirstFace = false);
    PhotoPtr addPhoto(const QString &name);
    // Puts a stand-in in place of the presentation service. The program's own one is kept until the
    // controller is gone: the preview pane talks to it, and lets go of it only when the controller ends.
    void replacePresentation(std::unique_ptr<PresentationService> standIn);
    QString packageFile(const QString &name) const { return libraryDir + u'/' + name; }
    QByteArray readPackageFile(const QString &name) const;
    // The window's button of that name ("breadCrumb.play"); null without one.
    platform::Button *button(const QString &name) const;
    // A part of the window that is no control, by its name ("rightColumn", "sliderTabView"); null without one.
    template<class T = platform::View> T *part(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    void setDefault(const QString &key, const QVariant &value);
    // For tables of rows that prepare the fixture.
    void setDefaultForRow(const QString &key, const QVariant &value) { setDefault(key, value); }

    QString libraryDir;
    platform::ManualClock clock;
    platform::RecordingPanelRunner panels;
    // Message texts of the panels shown, in order.
    QStringList panelMessages;
    // Their informative texts, in the same order.
    QStringList panelDetails;
    // The button (by title) the next panels answer with; empty answers the first button.
    QString answerButton;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<AppController> controller;
    QStringList started; // "import panel", "detection", "synchronisation"

private:
    std::unique_ptr<PresentationService> m_replacedPresentation;
};
