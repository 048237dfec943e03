// Names, ratings and places other organisers wrote, read from pictures and sidecars made with exiftool.
#include "LibraryFixture.h"

#include "Metadata.h"
#include "NamesFromFiles.h"
#include "XmpNames.h"

#include <TestSupport.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <optional>

// Rows name only what they need; the rest keeps its defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

void exiftool(const QString &file, const QStringList &arguments)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        << "exiftool is a test dependency (scripts/setup test)";
    QProcess tool;
    tool.start(QStringLiteral("exiftool"),
               QStringList {QStringLiteral("-q"), QStringLiteral("-overwrite_original")} + arguments
                   + QStringList {file});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

// One MWG region: centre, width and height, normalised.
QString mwgRegion(const QString &name, double x, double y, double w, double h, const QString &type = "Face")
{
    return QStringLiteral("{Area={X=%2,Y=%3,W=%4,H=%5,Unit=normalized},Name=%1,Type=%6}")
        .arg(name)
        .arg(x)
        .arg(y)
        .arg(w)
        .arg(h)
        .arg(type);
}

QString mwg(const QStringList &regions, int dimW = 80, int dimH = 60)
{
    return QStringLiteral("-RegionInfo={AppliedToDimensions={W=%1,H=%2,Unit=pixel},RegionList=[%3]}")
        .arg(dimW)
        .arg(dimH)
        .arg(regions.join(u','));
}

QString mp(const QString &name, const QString &rectangle)
{
    QString escaped = rectangle;
    escaped.replace(QStringLiteral(","), QStringLiteral("|,"));
    return QStringLiteral("-RegionInfoMP={Regions=[{PersonDisplayName=%1,Rectangle=%2}]}").arg(name, escaped);
}

// A sidecar as a hand would write it, for what exiftool refuses to write: MWG regions with the given names.
QByteArray handSidecar(const QList<QByteArray> &names, double x = 0.5)
{
    QByteArray items;
    for (qsizetype i = 0; i < names.size(); ++i)
        items += "<rdf:li rdf:parseType='Resource'><mwg-rs:Area rdf:parseType='Resource'><stArea:x>"
            + QByteArray::number(x + 0.001 * double(i % 100)) + "</stArea:x><stArea:y>0.5</stArea:y>"
            + "<stArea:w>0.1</stArea:w><stArea:h>0.1</stArea:h><stArea:unit>normalized</stArea:unit></mwg-rs:Area>"
            + "<mwg-rs:Name>" + names[i] + "</mwg-rs:Name><mwg-rs:Type>Face</mwg-rs:Type></rdf:li>";
    return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
           "<rdf:Description rdf:about='' xmlns:mwg-rs='http://www.metadataworkinggroup.com/schemas/regions/' "
           "xmlns:stArea='http://ns.adobe.com/xmp/sType/Area#'><mwg-rs:Regions rdf:parseType='Resource'>"
           "<mwg-rs:RegionList><rdf:Bag>"
        + items + "</rdf:Bag></mwg-rs:RegionList></mwg-rs:Regions></rdf:Description></rdf:RDF></x:xmpmeta>";
}

struct Row
{
    const char *what;
    QStringList picture; // exiftool arguments for the picture (80 x 60 pixels as stored)
    QStringList shortSidecar; // for "NAME.xmp"
    QStringList longSidecar; // for "NAME.jpg.xmp"
    QByteArray handWritten; // "NAME.xmp" as it stands
    QStringList faces; // "Name x y w h" of the photo as shown, two decimals
    int rating = -1; // -1: as a new photo has it
    std::optional<QPointF> position; // latitude, longitude
    QString problem; // part of a note
};

QString describe(const BoxPtr &box)
{
    const QRectF r = box->faceScaleRect();
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(box->tag() ? box->tag()->name() : QStringLiteral("(unnamed)"))
        .arg(r.x(), 0, 'f', 2)
        .arg(r.y(), 0, 'f', 2)
        .arg(r.width(), 0, 'f', 2)
        .arg(r.height(), 0, 'f', 2);
}

QStringList facesOf(const PhotoPtr &photo)
{
    QStringList faces;
    for (const BoxPtr &box : photo->boxes())
        faces.append(describe(box));
    faces.sort();
    return faces;
}

class NamesFromFilesTest : public LibraryFixture
{
protected:
    QString picture(const QString &folder, const QStringList &arguments)
    {
        const QString path = folder + QStringLiteral("/IMG_1.jpg");
        QImage image(80, 60, QImage::Format_RGB32);
        image.fill(Qt::gray);
        EXPECT_TRUE(image.save(path, "JPEG"));
        if (!arguments.isEmpty())
            exiftool(path, arguments);
        return path;
    }

    // The photo of the picture after its names were read, as an import reads them.
    PhotoPtr imported(const QString &path, QStringList *notes)
    {
        PhotoPtr photo = Photo::createWithPath(path);
        const platform::XmpPeople people = XmpNames::read(path, *photo->metadata());
        XmpNames::addPosition(*photo->metadata(), people);
        manager().addPhotoToLibrary(photo);
        const NamesFromFiles::Result result = NamesFromFiles::apply(photo, people, true);
        *notes = people.problems + result.notes;
        return photo;
    }
};

TEST_F(NamesFromFilesTest, RegionsRatingsAndPlacesComeAlong)
{
    const QString ann = mwgRegion("Ann", 0.25, 0.4, 0.2, 0.3);
    const QString outsider = mwgRegion("Out", 1.8, 1.8, 0.2, 0.2);
    const Row rows[] = {
        {"MWG region, upright", {mwg({ann})}, {}, {}, {}, {"Ann 0.15 0.25 0.20 0.30"}},
        {"MWG region, mirrored", {mwg({ann}), "-Orientation#=2"}, {}, {}, {}, {"Ann 0.65 0.25 0.20 0.30"}},
        {"MWG region, upside down", {mwg({ann}), "-Orientation#=3"}, {}, {}, {}, {"Ann 0.65 0.45 0.20 0.30"}},
        {"MWG region, flipped", {mwg({ann}), "-Orientation#=4"}, {}, {}, {}, {"Ann 0.15 0.45 0.20 0.30"}},
        {"MWG region, transposed", {mwg({ann}), "-Orientation#=5"}, {}, {}, {}, {"Ann 0.25 0.15 0.30 0.20"}},
        {"MWG region, turned right", {mwg({ann}), "-Orientation#=6"}, {}, {}, {}, {"Ann 0.45 0.15 0.30 0.20"}},
        {"MWG region, transversed", {mwg({ann}), "-Orientation#=7"}, {}, {}, {}, {"Ann 0.45 0.65 0.30 0.20"}},
        {"MWG region, turned left", {mwg({ann}), "-Orientation#=8"}, {}, {}, {}, {"Ann 0.25 0.65 0.30 0.20"}},
        {"dimensions of the picture before it was made smaller",
         {mwg({ann}, 4000, 3000), "-Orientation#=6"},
         {},
         {},
         {},
         {"Ann 0.45 0.15 0.30 0.20"}},
        {"dimensions of the picture as shown: measured as shown",
         {mwg({ann}, 60, 80), "-Orientation#=6"},
         {},
         {},
         {},
         {"Ann 0.15 0.25 0.20 0.30"}},
        {"MP region", {mp("Bob", "0.1, 0.2, 0.3, 0.4")}, {}, {}, {}, {"Bob 0.10 0.20 0.30 0.40"}},
        {"both forms of one face",
         {mwg({ann}), mp("Ann", "0.15, 0.25, 0.2, 0.3")},
         {},
         {},
         {},
         {"Ann 0.15 0.25 0.20 0.30"}},
        {"a pet and a focus area are no faces",
         {mwg({ann, mwgRegion("Rex", 0.7, 0.5, 0.2, 0.2, "Pet"), mwgRegion("Sharp", 0.7, 0.2, 0.1, 0.1, "Focus")})},
         {},
         {},
         {},
         {"Ann 0.15 0.25 0.20 0.30"}},
        {"a sidecar only", {}, {mwg({ann})}, {}, {}, {"Ann 0.15 0.25 0.20 0.30"}},
        {"both sidecar names",
         {},
         {mwg({mwgRegion("Cy", 0.8, 0.5, 0.2, 0.2)})},
         {mwg({ann})},
         {},
         {"Ann 0.15 0.25 0.20 0.30", "Cy 0.70 0.40 0.20 0.20"}},
        {"a sidecar's name for a face before the picture's",
         {mwg({mwgRegion("Old", 0.25, 0.4, 0.2, 0.3)})},
         {},
         {mwg({ann})},
         {},
         {"Ann 0.15 0.25 0.20 0.30"}},
        {"rating of four stars", {"-XMP-xmp:Rating=4"}, {}, {}, {}, {}, 2},
        {"rating of five stars from a sidecar", {}, {"-XMP-xmp:Rating=5"}, {}, {}, {}, 3},
        {"a rejected photo has no rating from its file", {"-XMP-xmp:Rating=-1"}, {}, {}, {}, {}, -1},
        {"a position only in XMP",
         {"-XMP-exif:GPSLatitude=-33.5", "-XMP-exif:GPSLongitude=151.25"},
         {},
         {},
         {},
         {},
         -1,
         QPointF(-33.5, 151.25)},
        {"EXIF's position before XMP's",
         {"-EXIF:GPSLatitude=10", "-EXIF:GPSLatitudeRef=N", "-EXIF:GPSLongitude=20", "-EXIF:GPSLongitudeRef=E",
          "-XMP-exif:GPSLatitude=-33.5", "-XMP-exif:GPSLongitude=151.25"},
         {},
         {},
         {},
         {},
         -1,
         QPointF(10, 20)},
        {"a position only in a sidecar",
         {},
         {},
         {"-XMP-exif:GPSLatitude=48.5", "-XMP-exif:GPSLongitude=-2.25"},
         {},
         {},
         -1,
         QPointF(48.5, -2.25)},
        {"a region outside the picture",
         {mwg({ann, outsider})},
         {},
         {},
         {},
         {"Ann 0.15 0.25 0.20 0.30"},
         -1,
         {},
         "a region outside the picture"},
        {"a name of a megabyte",
         {mwg({ann})},
         {},
         {},
         handSidecar({QByteArray(1 << 20, 'x'), "Dee"}, 0.8),
         {"Ann 0.15 0.25 0.20 0.30", "Dee 0.75 0.45 0.10 0.10"},
         -1,
         {},
         "a name longer than 256 characters"},
        {"a name that is not UTF-8",
         {mwg({ann})},
         {},
         {},
         handSidecar({"\xff\xfe"}, 0.8),
         {"Ann 0.15 0.25 0.20 0.30"},
         -1,
         {},
         "IMG_1.xmp"},
        {"broken XMP in a sidecar",
         {mwg({ann})},
         {},
         {},
         "<x:xmpmeta><rdf:RDF><oops",
         {"Ann 0.15 0.25 0.20 0.30"},
         -1,
         {},
         "IMG_1.xmp: XMP that cannot be read"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const QString folder = testsupport::makeTempDir();
        const QString path = picture(folder, row.picture);
        if (!row.shortSidecar.isEmpty())
            exiftool(folder + "/IMG_1.xmp", row.shortSidecar);
        if (!row.longSidecar.isEmpty())
            exiftool(folder + "/IMG_1.jpg.xmp", row.longSidecar);
        if (!row.handWritten.isEmpty()) {
            QFile file(folder + "/IMG_1.xmp");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.handWritten);
        }
        const int before = Photo::createWithPath(path)->rating();
        QStringList notes;
        const PhotoPtr photo = imported(path, &notes);
        EXPECT_EQ(facesOf(photo).join(" | ").toStdString(), row.faces.join(" | ").toStdString());
        EXPECT_EQ(photo->rating(), row.rating < 0 ? before : row.rating);
        const auto position = photo->metadata()->position();
        EXPECT_EQ(position.has_value(), row.position.has_value());
        if (position && row.position) {
            EXPECT_NEAR(position->latitude, row.position->x(), 1e-6);
            EXPECT_NEAR(position->longitude, row.position->y(), 1e-6);
        }
        if (row.problem.isEmpty())
            EXPECT_TRUE(notes.isEmpty()) << notes.join("; ").toStdString();
        else
            EXPECT_TRUE(notes.join("; ").contains(row.problem)) << notes.join("; ").left(2000).toStdString();
        for (const QString &note : notes)
            EXPECT_LT(note.size(), 400) << "a note repeats what it is about";
    }
}

TEST_F(NamesFromFilesTest, ThousandsOfRegionsAreBounded)
{
    const QString folder = testsupport::makeTempDir();
    const QString path = picture(folder, {});
    QList<QByteArray> names;
    for (int i = 0; i < 5000; ++i)
        names.append("P" + QByteArray::number(i));
    QFile file(folder + "/IMG_1.xmp");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(handSidecar(names, 0.05));
    file.close();
    const platform::XmpPeople people = XmpNames::read(path, *Metadata::metadataFromPath(path));
    EXPECT_LE(people.regions.size(), platform::XmpPeople::MostRegions);
    EXPECT_TRUE(people.problems.join(" ").contains("beyond the first")) << people.problems.join("; ").toStdString();
}

// Names meet the library: a face found already, tags of the same name, a face named otherwise here.
TEST_F(NamesFromFilesTest, NamesMeetTheLibrary)
{
    const QString folder = testsupport::makeTempDir();
    const QString path = picture(folder,
                                 {mwg({mwgRegion("Ann", 0.25, 0.5, 0.2, 0.3), mwgRegion("Bob", 0.7, 0.3, 0.1, 0.1),
                                       mwgRegion("Cy", 0.7, 0.8, 0.1, 0.1), mwgRegion("Dee", 0.45, 0.15, 0.1, 0.1)})});
    PhotoPtr photo = Photo::createWithPath(path);
    manager().addPhotoToLibrary(photo);
    // The detector found Ann's face a little apart from the region, and Dee's face, which is Eve's here.
    const BoxPtr found = Box::createWithFaceScaleRect(QRectF(0.17, 0.36, 0.18, 0.27), photo);
    manager().addBoxToPhoto(found, photo);
    const BoxPtr eves = Box::createWithFaceScaleRect(QRectF(0.4, 0.1, 0.1, 0.1), photo);
    manager().addBoxToPhoto(eves, photo);
    addTag("Eve", {eves});
    // Two tags named Bob; a tag whose name begins like Cy's.
    addTag("Bob", {addBox(addPhoto("other"), 0.1)});
    addTag("Bob", {addBox(addPhoto("third"), 0.1)});
    const TagPtr cyril = addTag("Cyril", {addBox(addPhoto("fourth"), 0.1)});

    const NamesFromFiles::Result result = NamesFromFiles::apply(photo, XmpNames::read(path, *photo->metadata()), false);

    EXPECT_EQ(found->tag() ? found->tag()->name() : QString(), "Ann") << "the face found becomes Ann's";
    EXPECT_EQ(eves->tag()->name(), "Eve") << "a name given here stays";
    EXPECT_EQ(facesOf(photo).join(" | ").toStdString(),
              "(unnamed) 0.65 0.25 0.10 0.10 | Ann 0.17 0.36 0.18 0.27 | Cy 0.65 0.75 0.10 0.10 | "
              "Eve 0.40 0.10 0.10 0.10");
    EXPECT_EQ(cyril->boxList().size(), 1) << "Cy is not merged into Cyril";
    EXPECT_EQ(result.facesNamed, 2);
    EXPECT_EQ(result.tagsMade, 2);
    const QString notes = result.notes.join("; ");
    EXPECT_TRUE(notes.contains("\"Bob\" waits for a name")) << notes.toStdString();
    EXPECT_TRUE(notes.contains("\"Dee\" is \"Eve\" here")) << notes.toStdString();
    EXPECT_TRUE(notes.contains("\"Cy\" (beside \"Cyril\")")) << notes.toStdString();
    EXPECT_EQ(libraryViolation(manager()), QString());

    // Read again (the command on photos in the library), nothing changes.
    NamesFromFiles::apply(photo, XmpNames::read(path, *photo->metadata()), false);
    EXPECT_EQ(photo->boxes().count(), 4);
    EXPECT_EQ(manager().tags().size(), 6);
}

QByteArray checksum(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QJsonObject exiftoolReads(const QString &file)
{
    QProcess tool;
    tool.start("exiftool", {"-j", "-n", "-struct", "-XMP:all", file});
    EXPECT_TRUE(tool.waitForFinished(60000));
    return QJsonDocument::fromJson(tool.readAllStandardOutput()).array().at(0).toObject();
}

// Corvane's names go out to a sidecar, merged into what it held, and come back into a new library; the picture
// stays as it was, byte for byte.
TEST_F(NamesFromFilesTest, SidecarsCarryTheNamesOutAndBack)
{
    const QString folder = testsupport::makeTempDir();
    const QString path = picture(folder,
                                 {"-Orientation#=6", "-EXIF:GPSLatitude=48.5", "-EXIF:GPSLatitudeRef=S",
                                  "-EXIF:GPSLongitude=2.25", "-EXIF:GPSLongitudeRef=W"});
    // A sidecar another organiser left: a title, a pet, and a face it called Old that Corvane knows as Ann.
    exiftool(folder + "/IMG_1.jpg.xmp",
             {"-XMP-dc:Title=Beach",
              mwg({mwgRegion("Rex", 0.8, 0.8, 0.1, 0.1, "Pet"), mwgRegion("Old", 0.25, 0.4, 0.2, 0.3)})});
    const QByteArray before = checksum(path);

    PhotoPtr photo = Photo::createWithPath(path);
    manager().addPhotoToLibrary(photo);
    const BoxPtr ann = Box::createWithFaceScaleRect(QRectF(0.45, 0.15, 0.3, 0.2), photo);
    const BoxPtr bob = Box::createWithFaceScaleRect(QRectF(0.1, 0.6, 0.2, 0.2), photo);
    const BoxPtr nobody = Box::createWithFaceScaleRect(QRectF(0.6, 0.6, 0.1, 0.1), photo);
    for (const BoxPtr &box : {ann, bob, nobody})
        manager().addBoxToPhoto(box, photo);
    addTag("Ann", {ann});
    addTag("Bob", {bob});
    photo->setRating(2);

    QString error;
    const QString sidecar = XmpNames::exportSidecar(photo, path, &error);
    ASSERT_EQ(sidecar, folder + "/IMG_1.jpg.xmp") << error.toStdString();
    EXPECT_EQ(checksum(path), before) << "the picture is never written";

    // What exiftool reads back.
    const QJsonObject read = exiftoolReads(sidecar);
    EXPECT_EQ(read.value("Title").toString(), "Beach");
    EXPECT_EQ(read.value("Rating").toInt(), 3);
    EXPECT_NEAR(read.value("GPSLatitude").toDouble(), -48.5, 1e-5);
    EXPECT_NEAR(read.value("GPSLongitude").toDouble(), -2.25, 1e-5);
    QStringList mwgNames, mpNames;
    for (const QJsonValue &region : read.value("RegionInfo").toObject().value("RegionList").toArray())
        mwgNames.append(region.toObject().value("Name").toString() + "/" + region.toObject().value("Type").toString());
    for (const QJsonValue &region : read.value("RegionInfoMP").toObject().value("Regions").toArray())
        mpNames.append(region.toObject().value("PersonDisplayName").toString());
    mwgNames.sort();
    mpNames.sort();
    EXPECT_EQ(mwgNames.join(", ").toStdString(), "Ann/Face, Bob/Face, Rex/Pet");
    EXPECT_EQ(mpNames.join(", ").toStdString(), "Ann, Bob");
    const QJsonObject dims = read.value("RegionInfo").toObject().value("AppliedToDimensions").toObject();
    EXPECT_EQ(dims.value("W").toInt(), 80);
    EXPECT_EQ(dims.value("H").toInt(), 60);

    // Written again, nothing doubles.
    ASSERT_FALSE(XmpNames::exportSidecar(photo, path, &error).isEmpty()) << error.toStdString();
    EXPECT_EQ(exiftoolReads(sidecar).value("RegionInfo").toObject().value("RegionList").toArray().size(), 3);

    // A new library takes the same names on the same faces.
    manager().deletePhotoFromLibrary(photo);
    for (const TagPtr &tag : ObjectManager::TagList(manager().tags()))
        manager().deleteTagFromLibrary(tag);
    QStringList notes;
    const PhotoPtr again = imported(path, &notes);
    EXPECT_TRUE(notes.isEmpty()) << notes.join("; ").toStdString();
    EXPECT_EQ(again->rating(), 2);
    QStringList faces;
    for (const BoxPtr &box : again->boxes()) {
        const BoxPtr &original = box->tag()->name() == "Ann" ? ann : bob;
        const QRectF a = box->faceScaleRect(), b = original->faceScaleRect();
        EXPECT_LT(std::max({std::abs(a.x() - b.x()), std::abs(a.y() - b.y()), std::abs(a.width() - b.width()),
                            std::abs(a.height() - b.height())}),
                  0.01)
            << box->tag()->name().toStdString();
        faces.append(box->tag()->name());
    }
    faces.sort();
    EXPECT_EQ(faces.join(", ").toStdString(), "Ann, Bob");
    EXPECT_EQ(checksum(path), before);
}

TEST_F(NamesFromFilesTest, ASidecarThatCannotBeWrittenSaysWhy)
{
    const QString folder = testsupport::makeTempDir();
    const QString path = picture(folder, {});
    PhotoPtr photo = Photo::createWithPath(path);
    manager().addPhotoToLibrary(photo);
    const BoxPtr box = Box::createWithFaceScaleRect(QRectF(0.1, 0.1, 0.2, 0.2), photo);
    manager().addBoxToPhoto(box, photo);
    addTag("Ann", {box});
    // Broken XMP is left as it is; a folder where the sidecar would go is named.
    QFile broken(folder + "/IMG_1.xmp");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<x:xmpmeta><oops");
    broken.close();
    QString error;
    EXPECT_TRUE(XmpNames::exportSidecar(photo, path, &error).isEmpty());
    EXPECT_TRUE(error.contains("cannot be read")) << error.toStdString();
    QFile check(folder + "/IMG_1.xmp");
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("<x:xmpmeta><oops"));
    ASSERT_TRUE(QFile::remove(folder + "/IMG_1.xmp"));
    ASSERT_TRUE(QDir(folder).mkdir("IMG_1.jpg.xmp"));
    error.clear();
    EXPECT_TRUE(XmpNames::exportSidecar(photo, path, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace

#pragma GCC diagnostic pop
