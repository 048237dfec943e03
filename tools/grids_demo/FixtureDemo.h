#pragma once

#include "FixtureLibrary.h"

#include <QApplication>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The start of a demo that draws the fixture library: the offscreen platform unless another is asked for,
// the application, the output folder named on the command line, settings of its own apart from the
// program's, and the library built in a temporary folder that goes with the demo.
class FixtureDemo
{
public:
    // `usage` is printed when no output folder is given.
    FixtureDemo(int &argc, char **argv, const char *usage, const QString &settingsDomain);

    // The output folder, made; empty when none was given.
    const QString &outputFolder() const { return m_out; }
    FixtureLibrary buildLibrary() { return FixtureLibrary::build(m_folder.path()); }
    // Runs the event loop for that many milliseconds, so that the views' timers run.
    static void settle(int milliseconds);

private:
    std::unique_ptr<QApplication> m_app;
    QString m_out;
    QTemporaryDir m_folder;
};
