/*
 * Brings a demo up in a fixed order, platform, application, output folder, then settings domain,
 * and lets its views run on real time through settle.
 */
#include "FixtureDemo.h"

#include <UserDefaults.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

namespace {

std::unique_ptr<QApplication> makeApplication(int &argc, char **argv)
{
    // Qt reads the variable while constructing the application, so it is set before; a value
    // already there is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace

FixtureDemo::FixtureDemo(int &argc, char **argv, const char *usage, const QString &settingsDomain)
    : m_app(makeApplication(argc, argv))
{
    // Without a folder, m_out stays empty and the settings domain is not switched.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return;
    }
    m_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(m_out);
    platform::UserDefaults::setStandardDomain(settingsDomain);
}

void FixtureDemo::settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}
