#include "WorkerHostFixture.h"

#include <NamesReadDriver.h>
#include <Tag.h>
#include <TestSupport.h>

#include <QFile>
#include <QImage>

namespace names_read_driver_test {

// Two named faces and a rating in a sidecar beside each picture, as another organiser leaves them.
QByteArray sidecar()
{
    QByteArray items;
    for (const auto &[name, x] : {std::pair {"Ann", "0.3"}, std::pair {"Bob", "0.7"}})
        items += QByteArray("<rdf:li rdf:parseType='Resource'><mwg-rs:Area rdf:parseType='Resource'><stArea:x>") + x
            + "</stArea:x><stArea:y>0.5</stArea:y><stArea:w>0.2</stArea:w><stArea:h>0.2</stArea:h>"
              "<stArea:unit>normalized</stArea:unit></mwg-rs:Area><mwg-rs:Name>"
            + name + "</mwg-rs:Name><mwg-rs:Type>Face</mwg-rs:Type></rdf:li>";
    return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
           "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
           "xmlns:mwg-rs='http://www.metadataworkinggroup.com/schemas/regions/' "
           "xmlns:stArea='http://ns.adobe.com/xmp/sType/Area#'><xmp:Rating>5</xmp:Rating>"
           "<mwg-rs:Regions rdf:parseType='Resource'><mwg-rs:RegionList><rdf:Bag>"
        + items + "</rdf:Bag></mwg-rs:RegionList></mwg-rs:Regions></rdf:Description></rdf:RDF></x:xmpmeta>";
}

// Pictures where the test wrote them: each photo's alias leads to its file.
struct PicturesAt : FakePictures
{
    QHash<QString, QString> files;
    QString resolveAlias(const QString &alias) const override { return files.value(alias, alias); }
};

class NamesReadDriverHostTest : public WorkerHostFixture
{
protected:
    void SetUp() override
    {
        WorkerHostFixture::SetUp();
        PictureServices::install(&picturesAt);
    }

    // Photos of pictures with their sidecars; the last one's picture is missing.
    QList<PhotoPtr> photos(int count)
    {
        const QString folder = testsupport::makeTempDir();
        QList<PhotoPtr> made;
        for (int i = 0; i < count; ++i) {
            const QString path = folder + QStringLiteral("/IMG_%1.jpg").arg(i);
            QImage image(80, 60, QImage::Format_RGB32);
            image.fill(Qt::gray);
            EXPECT_TRUE(image.save(path, "JPEG"));
            QFile side(folder + QStringLiteral("/IMG_%1.xmp").arg(i));
            EXPECT_TRUE(side.open(QIODevice::WriteOnly) && side.write(sidecar()) > 0);
            const PhotoPtr photo = Photo::createWithPath(path);
            photo->setRating(0);
            picturesAt.files.insert(photo->aliasImagePath(), path);
            manager().addPhotoToLibrary(photo);
            made.append(photo);
        }
        return made;
    }

    // Reads the photos' names to the end (or the Cancel); the outcome, or nothing when it did not end.
    std::optional<NamesReadDriver::Outcome> readToEnd(NamesReadDriver &driver, const QList<PhotoPtr> &photos)
    {
        std::optional<NamesReadDriver::Outcome> ended;
        if (!driver.read(photos, [&](const NamesReadDriver::Outcome &outcome) { ended = outcome; }))
            return std::nullopt;
        EXPECT_FALSE(driver.read(photos, {})) << "a second reading started beside the first";
        QElapsedTimer waited;
        waited.start();
        while ((driver.busy() || !ended) && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return ended;
    }

    PicturesAt picturesAt;

    static QStringList facesOf(const PhotoPtr &photo)
    {
        QStringList names;
        for (const BoxPtr &box : photo->boxes())
            names.append(box->tag() ? box->tag()->name() : QStringLiteral("(unnamed)"));
        names.sort();
        return names;
    }
};

} // namespace names_read_driver_test

using namespace names_read_driver_test;

// The reading runs off the main thread with its bar; a Cancel stops it between two photos: those read have all
// their names and their rating, the others none, and each photo read is one step of undo.
TEST_F(NamesReadDriverHostTest, ACancelLeavesEachPhotoWholeOrUntouched)
{
    const QList<PhotoPtr> all = photos(4);
    NamesReadDriver driver(host, activity);
    // The bar is asked before each photo: from the third question on it says Cancel.
    host.startOver(WorkerHost::Work::Names, 3);
    const auto outcome = readToEnd(driver, all);
    ASSERT_TRUE(outcome) << "the reading did not end";
    EXPECT_TRUE(outcome->cancelled);
    EXPECT_EQ(outcome->read, 2);
    EXPECT_EQ(outcome->photos, 4);
    EXPECT_EQ(outcome->report.facesNamed, 4);
    EXPECT_EQ(outcome->report.ratingsTaken, 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(facesOf(all[i]).join(u' '), i < 2 ? "Ann Bob" : "") << i;
        EXPECT_EQ(all[i]->rating(), i < 2 ? 3 : 0) << i;
    }
    EXPECT_EQ(host.taken(host.calls).join(u'|'), "Names bar 4|close Names");
    EXPECT_EQ(host.taken(host.bands).join(u' '), "0.25 0.50");
    EXPECT_GT(host.dueMarks.load(), 0);
    EXPECT_TRUE(activity.settled());

    // Undo takes back the faces and the rating of the last photo read, then those of the one before.
    undo().undo();
    EXPECT_TRUE(facesOf(all[1]).isEmpty());
    EXPECT_EQ(all[1]->rating(), 0);
    EXPECT_EQ(facesOf(all[0]).join(u' '), "Ann Bob");
    EXPECT_EQ(all[0]->rating(), 3);
    undo().undo();
    EXPECT_TRUE(facesOf(all[0]).isEmpty());
    EXPECT_EQ(all[0]->rating(), 0);

    // Read again without a Cancel, everything comes; a photo that left the library meanwhile is passed over, and a
    // missing picture is named.
    host.startOver(WorkerHost::Work::Names, 0);
    manager().movePhotoToTrash(all[2]);
    QFile::remove(all[3]->imagePath());
    const auto again = readToEnd(driver, all);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->cancelled);
    EXPECT_EQ(again->read, 4);
    EXPECT_EQ(facesOf(all[0]).join(u' '), "Ann Bob");
    EXPECT_EQ(facesOf(all[1]).join(u' '), "Ann Bob");
    EXPECT_TRUE(facesOf(all[2]).isEmpty());
    ASSERT_EQ(again->report.nameNotes.size(), 1);
    EXPECT_EQ(again->report.nameNotes[0].reason, "the picture is missing");
}
