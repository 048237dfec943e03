#pragma once

#include <QByteArray>
#include <QString>

// Small helpers every test folder shares. The test main prepares the process before any test runs:
// a private HOME and XDG folders, the offscreen platform, the "C" numeric locale and CORVANE_RESOURCES.
namespace testsupport {

// The root of the source tree (for fixtures kept in tests/fixtures).
QString sourceRoot();

// A file under tests/fixtures.
QString fixturePath(const QString &relativePath);

// The private folder that stands for the user's home during this test run.
QString homeDir();

// A fresh empty folder below the run's private temporary folder.
QString makeTempDir(const QString &prefix = QStringLiteral("t"));

// The whole file; empty when it cannot be read.
QByteArray readFile(const QString &path);

// Writes the bytes as the whole file, making its folder first; a failure to open it fails the test (wrap the call
// in ASSERT_NO_FATAL_FAILURE where what follows needs the file).
void writeFile(const QString &path, const QByteArray &bytes);

} // namespace testsupport
