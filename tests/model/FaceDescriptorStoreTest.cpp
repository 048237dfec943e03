#include "FaceDescriptorStore.h"

#include "LibraryArchive.h"
#include "LibraryFixture.h"
#include "LibraryFolders.h"
#include "Tag.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <functional>

namespace {

const QByteArray Model = "graph-sha256 align-1";

FaceDescriptor descriptorFor(double boxId)
{
    FaceDescriptor d {};
    d[size_t(boxId) % 128] = float(boxId);
    return d;
}

} // namespace

class FaceDescriptorStoreTest : public LibraryFixture
{
public:
    // The cases of the table change the library through these.
    using LibraryFixture::libraryDir;
    using LibraryFixture::manager;

protected:
    FaceDescriptorStore &store() { return FaceDescriptorStore::shared(); }

    // Three photos with a face each; the faces of p1 and p2 named "Anna".
    void makeLibrary()
    {
        for (const char *name : {"p1", "p2", "p3"})
            boxes << addBox(addPhoto(QString::fromLatin1(name)));
        addTag(QStringLiteral("Anna"), {boxes[0], boxes[1]});
        QString error;
        ASSERT_TRUE(LibraryArchive::save(libraryDir, &error)) << qPrintable(error);
    }

    // Describes every face not described, as the program does, and saves.
    int describeAll()
    {
        const auto faces = store().refresh(manager());
        for (const auto &face : faces)
            store().insert(face, descriptorFor(face.boxId));
        EXPECT_TRUE(store().saveIfChanged(libraryDir));
        return int(faces.size());
    }

    void TearDown() override
    {
        store().clear();
        LibraryFixture::TearDown();
    }

public:
    QList<BoxPtr> boxes;
};

TEST_F(FaceDescriptorStoreTest, WrittenAndReadBackOnlyForFacesAsTheyAre)
{
    makeLibrary();
    store().load(libraryDir, Model);
    EXPECT_EQ(describeAll(), 3);
    EXPECT_EQ(describeAll(), 0) << "faces described are never described again";
    const QByteArray written = testsupport::readFile(FaceDescriptorStore::filePath(libraryDir));

    const auto outcome = store().load(libraryDir, Model);
    EXPECT_EQ(outcome.result, FaceDescriptorStore::LoadResult::Loaded) << qPrintable(outcome.reason);
    EXPECT_EQ(store().undescribedFaces(manager()).size(), 0u);
    EXPECT_EQ(store().descriptor(*FaceDescriptorStore::faceOf(boxes[2])), descriptorFor(boxes[2]->boxId()));
    EXPECT_FALSE(store().changed());
    EXPECT_TRUE(store().saveIfChanged(libraryDir));
    EXPECT_EQ(testsupport::readFile(FaceDescriptorStore::filePath(libraryDir)), written)
        << "unchanged, the file is not rewritten";

    // The library's archive is as it was: the store is a file of its own.
    const QByteArray library = testsupport::readFile(LibraryArchive::libraryFilePath(libraryDir));
    EXPECT_FALSE(library.contains("CVFACES"));
}

// Every way a file can be wrong, or the library can change under it: each ends with every face described by a
// file that reads back, the names untouched, and a file that could not be taken kept aside as it was.
TEST_F(FaceDescriptorStoreTest, DamagedFilesAndChangedFacesAreDescribedAgain)
{
    using Result = FaceDescriptorStore::LoadResult;
    struct Case
    {
        const char *name;
        std::function<void(FaceDescriptorStoreTest &, const QString &file)> change;
        Result result;
        int describedAgain;
        bool keptAside;
    };
    const auto edit = [](const QString &file, const std::function<void(QByteArray &)> &change) {
        QByteArray bytes = testsupport::readFile(file);
        change(bytes);
        testsupport::writeFile(file, bytes);
    };
    const Case cases[] = {
        {"file missing", [](auto &, const QString &f) { QFile::remove(f); }, Result::NoFile, 3, false},
        {"one number changed", [&](auto &, const QString &f) { edit(f, [](QByteArray &b) { b[b.size() / 2] ^= 1; }); },
         Result::KeptAside, 3, true},
        {"cut short", [&](auto &, const QString &f) { edit(f, [](QByteArray &b) { b.chop(600); }); }, Result::KeptAside,
         3, true},
        {"cut to its first bytes", [&](auto &, const QString &f) { edit(f, [](QByteArray &b) { b.truncate(10); }); },
         Result::KeptAside, 3, true},
        {"empty", [&](auto &, const QString &f) { edit(f, [](QByteArray &b) { b.clear(); }); }, Result::KeptAside, 3,
         true},
        {"another version",
         [&](auto &, const QString &f) {
             edit(f, [](QByteArray &b) {
                 b[8] = 2;
                 b.chop(32);
                 b.append(QCryptographicHash::hash(b, QCryptographicHash::Sha256));
             });
         },
         Result::KeptAside, 3, true},
        {"not a descriptor file", [&](auto &, const QString &f) { edit(f, [](QByteArray &b) { b = "<plist/>"; }); },
         Result::KeptAside, 3, true},
        {"another model's descriptors",
         [](auto &, const QString &f) {
             testsupport::writeFile(
                 f, FaceDescriptorStore::encode("another model", {{{1, 2, QRectF(0, 0, 1, 1), 0}, {}}}));
         },
         Result::OtherModel, 3, false},
        {"a face removed", [](auto &t, const QString &) { t.manager().removeBoxFromPhoto(t.boxes[2]); }, Result::Loaded,
         0, false},
        {"a photo turned", [](auto &t, const QString &) { t.boxes[0]->photo()->setRotation(1); }, Result::Loaded, 1,
         false},
        {"a face's rectangle changed",
         [](auto &t, const QString &) { t.boxes[1]->setFaceScaleRect(QRectF(0.5, 0.5, 0.2, 0.2)); }, Result::Loaded, 1,
         false},
        {"the library moved",
         [](auto &t, const QString &) {
             const QString moved = testsupport::makeTempDir(QStringLiteral("moved"));
             QDir().rmdir(moved);
             ASSERT_TRUE(QDir().rename(t.libraryDir, moved));
             t.libraryDir = moved;
             LibraryFolders::setLibraryDir(moved);
         },
         Result::Loaded, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        boxes.clear();
        makeLibrary();
        store().load(libraryDir, Model);
        describeAll();
        store().clear();

        c.change(*this, FaceDescriptorStore::filePath(libraryDir));
        const QString file = FaceDescriptorStore::filePath(libraryDir);
        const QByteArray before = testsupport::readFile(file);
        const QByteArray library = testsupport::readFile(LibraryArchive::libraryFilePath(libraryDir));
        const auto outcome = store().load(libraryDir, Model);
        EXPECT_EQ(outcome.result, c.result) << qPrintable(outcome.reason);
        EXPECT_EQ(!outcome.keptAs.isEmpty(), c.keptAside);
        if (c.keptAside) {
            EXPECT_EQ(outcome.keptAs, file + ".unreadable");
            EXPECT_EQ(testsupport::readFile(outcome.keptAs), before) << "kept as it was";
        }
        EXPECT_EQ(describeAll(), c.describedAgain);
        EXPECT_EQ(store().undescribedFaces(manager()).size(), 0u);

        // The file now reads back whole, with exactly the library's faces; the names are where they were.
        store().clear();
        EXPECT_EQ(store().load(libraryDir, Model).result, Result::Loaded);
        EXPECT_EQ(qsizetype(store().count()), manager().boxes().count());
        EXPECT_EQ(store().undescribedFaces(manager()).size(), 0u);
        EXPECT_EQ(testsupport::readFile(LibraryArchive::libraryFilePath(libraryDir)), library);
        ASSERT_EQ(manager().tags().count(), 1);
        EXPECT_EQ(manager().tags().first()->name(), "Anna");
        EXPECT_TRUE(boxes[0]->isTagged() && boxes[1]->isTagged());
    }
}
