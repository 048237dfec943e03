// Faces described by the real program and its shipped model: an import into a new library describes every face it
// finds, in the package's own descriptor file, and the library tool tells who the unnamed faces are likely to be.
#include "EndToEndFixture.h"

#include <Bundle.h>
#include <FaceDescriber.h>
#include <FaceDescriptorStore.h>
#include <LibraryArchive.h>
#include <ObjectManager.h>
#include <Tag.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace recognitione2e {

using e2e::EndToEndTest;

// Photos of one person (the astronaut's portrait at several sizes and places) and one of a coffee cup.
void writePortraits(const QString &folder)
{
    QDir().mkpath(folder);
    const QImage portrait(testsupport::fixturePath(QStringLiteral("faces/astronaut.png")));
    ASSERT_FALSE(portrait.isNull());
    const struct
    {
        const char *name;
        int side; // of the portrait in the photo
        QPoint at;
    } shots[] = {{"IMG_0101.jpg", 420, {80, 60}}, {"IMG_0102.jpg", 520, {500, 200}}, {"IMG_0103.jpg", 360, {300, 420}}};
    for (const auto &shot : shots) {
        QImage photo(1200, 900, QImage::Format_RGB32);
        photo.fill(QColor(70, 110, 90));
        QPainter painter(&photo);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(shot.at, QSize(shot.side, shot.side)), portrait);
        painter.end();
        ASSERT_TRUE(photo.save(folder + QLatin1Char('/') + QLatin1String(shot.name), "JPEG", 92));
    }
    ASSERT_TRUE(QImage(testsupport::fixturePath(QStringLiteral("faces/coffee.png"))).save(folder + "/IMG_0104.jpg"));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(EndToEndTest, AnImportDescribesEveryFaceItFindsAndTheToolSuggestsWhoTheyAre)
{
#ifndef KXLIBRARY_PROGRAM
    GTEST_SKIP() << "needs the kxlibrary tool";
#else
    const QString folder = root + QStringLiteral("/DCIM");
    ASSERT_NO_FATAL_FAILURE(writePortraits(folder));
    ASSERT_EQ(run({QStringLiteral("--import"), folder, QStringLiteral("--screenshot"), root + "/imported.png"}), 0);

    QString error;
    const auto model = FaceDescriptorModel::load(
        QDir(platform::Bundle::mainBundle().resourcePath()).filePath(QLatin1String(FaceDescriptorModel::Folder)), &error);
    ASSERT_TRUE(model) << qPrintable(error);
    const QByteArray modelName = FaceDescriber(*model, FaceAligner::shared()).name();
    qsizetype faces = 0;
    readLibrary([&](ObjectManager &library) {
        faces = library.boxes().count();
        EXPECT_GE(faces, 3) << "the detector found fewer faces than the portraits";
        FaceDescriptorStore store;
        const auto outcome = store.load(package, modelName);
        ASSERT_EQ(outcome.result, FaceDescriptorStore::LoadResult::Loaded) << qPrintable(outcome.reason);
        EXPECT_EQ(store.count(), faces);
        EXPECT_TRUE(store.undescribedFaces(library).empty()) << "a face the import found is not described";
    });

    // One face named: the tool describes nothing new and suggests her for the others, all one group.
    ASSERT_NO_FATAL_FAILURE(changeLibrary([](ObjectManager &library) {
        const TagPtr anna = Tag::create();
        anna->setName(QStringLiteral("Anna"));
        library.addTagToLibrary(anna);
        library.addBoxToTag(library.boxes().allObjects().first(), anna);
    }));
    const QString descriptors = FaceDescriptorStore::filePath(package);
    const QByteArray before = readAll(descriptors);
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral(KXLIBRARY_PROGRAM), {QStringLiteral("recognise"), package});
    ASSERT_TRUE(tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    const QString unnamed = QString::number(faces - 1);
    EXPECT_EQ(QString::fromUtf8(tool.readAllStandardOutput()),
              QStringLiteral("described %1 of %1 faces\nsuggest Anna %2\n").arg(faces).arg(unnamed)
                  + (faces > 2 ? QStringLiteral("group 1 %1\n").arg(unnamed) : QString()));
    EXPECT_EQ(readAll(descriptors), before) << "faces described were described again";
#endif
}

} // namespace recognitione2e
