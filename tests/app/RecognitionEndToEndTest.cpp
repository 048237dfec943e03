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
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>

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

TEST_F(EndToEndTest, AnImportDescribesEveryFaceItFindsAndTheToolSuggestsWhoTheyAre)
{
#ifndef KXLIBRARY_PROGRAM
    GTEST_SKIP() << "needs the kxlibrary tool";
#else
    const QString folder = root + QStringLiteral("/DCIM");
    ASSERT_NO_FATAL_FAILURE(writePortraits(folder));
    ASSERT_EQ(run({QStringLiteral("--import"), folder, QStringLiteral("--screenshot"), root + "/imported.png"}), 0);

    QString error;
    const auto model = FaceDescriptorModel::load(FaceDescriptorModel::shippedFolder(), &error);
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
    const QByteArray before = testsupport::readFile(descriptors);
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral(KXLIBRARY_PROGRAM), {QStringLiteral("recognise"), package});
    ASSERT_TRUE(tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    const QString unnamed = QString::number(faces - 1);
    EXPECT_EQ(QString::fromUtf8(tool.readAllStandardOutput()),
              QStringLiteral("described %1 of %1 faces\nsuggest Anna %2\n").arg(faces).arg(unnamed)
                  + (faces > 2 ? QStringLiteral("group 1 %1\n").arg(unnamed) : QString()));
    EXPECT_EQ(testsupport::readFile(descriptors), before) << "faces described were described again";
#endif
}

// The program's resources with a damaged descriptor model: every resource but the model's folder is the built one.
QString resourcesWithDamagedModel(const QString &root)
{
    const QDir built(platform::Bundle::mainBundle().resourcePath());
    const QString copy = root + QStringLiteral("/resources");
    QDir().mkpath(copy + QLatin1Char('/') + QLatin1String(FaceDescriptorModel::Folder));
    for (const QString &entry : built.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry != QLatin1String(FaceDescriptorModel::Folder))
            QFile::link(built.filePath(entry), copy + QLatin1Char('/') + entry);
    const QString model = QLatin1String(FaceDescriptorModel::Folder) + QLatin1Char('/');
    QFile::copy(built.filePath(model + FaceDescriptorModel::DigestName),
                copy + '/' + model + FaceDescriptorModel::DigestName);
    QByteArray graph = testsupport::readFile(built.filePath(model + FaceDescriptorModel::GraphName));
    if (!graph.isEmpty())
        graph[graph.size() / 2] = char(graph[graph.size() / 2] ^ 0x5a);
    QFile damaged(copy + '/' + model + FaceDescriptorModel::GraphName);
    if (damaged.open(QIODevice::WriteOnly))
        damaged.write(graph);
    return copy;
}

// The alert bar's red band (drawn with a gradient), in pixels.
int redPixels(const QImage &screen)
{
    int red = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const QColor colour = screen.pixelColor(x, y);
            red += colour.red() > 150 && colour.green() < 40 && colour.blue() < 40;
        }
    return red;
}

// A damaged model: the import still finds the faces, the window says that nobody can be recognised, and no
// descriptor is written.
TEST_F(EndToEndTest, ADamagedFaceModelIsSaidInTheWindowAndTheFacesAreStillFound)
{
    const QString folder = root + QStringLiteral("/DCIM");
    ASSERT_NO_FATAL_FAILURE(writePortraits(folder));
    const QByteArray resources = QFile::encodeName(resourcesWithDamagedModel(root));
    const QByteArray before = qgetenv("CORVANE_RESOURCES");
    qputenv("CORVANE_RESOURCES", resources);
    const auto restore = qScopeGuard([&] {
        if (before.isEmpty())
            qunsetenv("CORVANE_RESOURCES");
        else
            qputenv("CORVANE_RESOURCES", before);
    });
    const QString shot = root + QStringLiteral("/imported.png");
    ASSERT_EQ(run({QStringLiteral("--import"), folder, QStringLiteral("--screenshot"), shot}), 0) << qPrintable(errors);

    EXPECT_EQ(errors.count(QStringLiteral("faces are not recognised")), 1) << qPrintable(errors);
    EXPECT_TRUE(errors.contains(QStringLiteral("is damaged"))) << qPrintable(errors);
    EXPECT_GT(redPixels(QImage(shot)), 2000) << "the alert bar says so";
    readLibrary(
        [&](ObjectManager &library) { EXPECT_GE(library.boxes().count(), 3) << "the faces are found all the same"; });
    EXPECT_FALSE(QFileInfo::exists(FaceDescriptorStore::filePath(package)));
}

} // namespace recognitione2e
