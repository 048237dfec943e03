#include "LockFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::LockFile;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// The holder empties the lock file and writes its name into it: a lock file that is another file's second name,
// or a link to it, or no file at all, is refused and said, and whatever it leads to is left as it was. A FIFO
// in its place must not block the open.
TEST(LockFileTest, ALockFileThatIsNoPlainFileOfItsOwnIsRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    const QString lock = dir.filePath(QStringLiteral("package/Corvane.lock"));
    const QByteArray kept = "the user's own notes\n";
    const struct
    {
        const char *name;
        bool (*make)(const QString &lock, const QString &outside);
    } cases[] = {
        {"a hard link to a file outside",
         [](const QString &l, const QString &o) {
             return ::link(QFile::encodeName(o).constData(), QFile::encodeName(l).constData()) == 0;
         }},
        {"a symbolic link to a file outside", [](const QString &l, const QString &o) { return QFile::link(o, l); }},
        {"a FIFO",
         [](const QString &l, const QString &) { return ::mkfifo(QFile::encodeName(l).constData(), 0644) == 0; }},
        {"a folder", [](const QString &l, const QString &) { return QDir().mkdir(l); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.filePath(QStringLiteral("package"))).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("package"))));
        write(outside, kept);
        ASSERT_TRUE(c.make(lock, outside));
        LockFile file(lock);
        EXPECT_EQ(file.tryLock(), LockFile::Result::Failed);
        EXPECT_FALSE(file.isLocked());
        EXPECT_TRUE(file.errorString().contains(lock)) << file.errorString().toStdString();
        EXPECT_TRUE(file.errorString().contains(QStringLiteral("not a plain file of its own")))
            << file.errorString().toStdString();
        EXPECT_EQ(readAll(outside), kept);
    }
}

// A lock file of any content, however long, is the library's own: it is taken and holds the holder's name.
TEST(LockFileTest, ALockFileOfAnyContentIsTaken)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lock = dir.filePath(QStringLiteral("Corvane.lock"));
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 37);
    for (const bool huge : {false, true}) {
        SCOPED_TRACE(huge ? "huge" : "binary");
        QFile::remove(lock);
        write(lock, binary);
        if (huge) {
            ASSERT_EQ(::truncate(QFile::encodeName(lock).constData(), off_t(1) << 32), 0); // 4 GB, sparse
        }
        {
            LockFile file(lock);
            ASSERT_EQ(file.tryLock(), LockFile::Result::Locked) << file.errorString().toStdString();
            EXPECT_EQ(readAll(lock),
                      LockFile::hostName().toUtf8() + '\n' + QByteArray::number(qint64(::getpid())) + '\n');
            LockFile second(lock);
            EXPECT_EQ(second.tryLock(), LockFile::Result::Held);
            EXPECT_EQ(second.holderPid(), qint64(::getpid()));
        }
        EXPECT_EQ(QFileInfo(lock).size(), 0);
    }
}
