// A face taken out of its person in the real program, as a person does it: a right click on the named face in the
// Faces view's single view, Untag Face from its menu (by the keyboard), the alert bar saying so, Edit > Undo giving
// the name back; and two people merged by dragging one onto the other in the tag list, undone the same way. Under
// openbox and with no window manager.
#include "CommandListing.h"
#include "EndToEndFixture.h"

#include <Box.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <Tag.h>
#include <UserDefaults.h>

#include <tuple>
#include <utility>

namespace takeoute2e {

using namespace e2e;

class TakeOutEndToEndTest : public WindowManagerTest
{
protected:
    void TearDown() override
    {
        stopAll({&program});
        WindowManagerTest::TearDown();
    }
    void key(const QString &name) const
    {
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name});
    }

    QProcess program;
};

INSTANTIATE_TEST_SUITE_P(Desktops, TakeOutEndToEndTest, ::testing::Values("none", "openbox"),
                         WindowManagerTest::desktopName);

TEST_P(TakeOutEndToEndTest, UntagFaceTakesANamedFaceOutAndUndoGivesItsNameBack)
{
    // The astronaut's face found and waiting for a name; a second face on the photo named Anna.
    ASSERT_NO_FATAL_FAILURE(importFaces());
    double named = 0;
    ASSERT_NO_FATAL_FAILURE(changeLibrary([&](ObjectManager &library) {
        ASSERT_FALSE(library.photos().allObjects().isEmpty());
        const PhotoPtr photo = library.photos().allObjects().first();
        const BoxPtr box = Box::createWithFaceScaleRect(QRectF(0.05, 0.55, 0.2, 0.2), photo);
        library.addBoxToPhoto(box, photo);
        const TagPtr anna = Tag::create();
        anna->setName(QStringLiteral("Anna"));
        library.addTagToLibrary(anna);
        library.addBoxToTag(box, anna);
        named = box->boxId();
    }));

    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("commands:tagger")});
    ASSERT_TRUE(program.waitForStarted());
    CommandListing listing;
    ASSERT_TRUE(listing.readToEnd(program)) << "the program listed nothing";
    const QRect face = listing.cells.value(QStringLiteral("tagger-named-face"));
    ASSERT_FALSE(face.isEmpty()) << "the single view showed no named face";
    const QString window = keyboard->findWindow(QStringLiteral("^Corvane$"));
    ASSERT_FALSE(window.isEmpty());
    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});

    // The face's menu: Tag Info, Untag Face.
    keyboard->movePointer(face.center().x(), face.center().y());
    keyboard->send({QStringLiteral("click"), QStringLiteral("3")});
    const QString text = QStringLiteral("1 face taken out of Anna.");
    key(QStringLiteral("Down"));
    key(QStringLiteral("Down"));
    key(QStringLiteral("Return"));
    const bool taken = listing.readUntil(program, [&] { return listing.said.contains(text); });
    keepShot(grabScreen(), QStringLiteral("take-out-%1").arg(QLatin1String(GetParam())));
    ASSERT_TRUE(taken) << "no alert bar said the face was taken out; said: " << qPrintable(listing.said.join(u'|'));

    // Edit > Undo names the face again.
    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    key(QStringLiteral("ctrl+z"));
    key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(program.waitForFinished(60000));
    readLibrary([&](ObjectManager &library) {
        const TagPtr anna = library.tagForName(QStringLiteral("Anna"));
        ASSERT_TRUE(anna) << "the undo did not give the person back";
        ASSERT_EQ(anna->boxCount(), 1);
        EXPECT_EQ(anna->boxList().first()->boxId(), named);
    });
}

TEST_P(TakeOutEndToEndTest, APersonDraggedOntoAnotherInTheTagListMergesAndUndoSeparatesThem)
{
    // Two faces on the astronaut's photo, one named Anna and one Bea; the merge's alert bar asked for. The drag
    // starts in the Photos view: in the Faces view a face waits for its name, and a press on a person names it.
    ASSERT_NO_FATAL_FAILURE(importFaces());
    double annasFace = 0, beasFace = 0;
    ASSERT_NO_FATAL_FAILURE(changeLibrary([&](ObjectManager &library) {
        ASSERT_FALSE(library.photos().allObjects().isEmpty());
        const PhotoPtr photo = library.photos().allObjects().first();
        for (const auto &[name, place, id] :
             {std::tuple {QStringLiteral("Anna"), QRectF(0.05, 0.55, 0.2, 0.2), &annasFace},
              std::tuple {QStringLiteral("Bea"), QRectF(0.7, 0.55, 0.2, 0.2), &beasFace}}) {
            const BoxPtr box = Box::createWithFaceScaleRect(place, photo);
            library.addBoxToPhoto(box, photo);
            const TagPtr person = Tag::create();
            person->setName(name);
            person->setPerson(true);
            library.addTagToLibrary(person);
            library.addBoxToTag(box, person);
            *id = box->boxId();
        }
    }));
    platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
    settings.setBool(true, QStringLiteral("KXPrefUndoAlertsCheckBox"));
    ASSERT_TRUE(settings.synchronize());

    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("commands:photos")});
    ASSERT_TRUE(program.waitForStarted());
    CommandListing listing;
    ASSERT_TRUE(listing.readToEnd(program)) << "the program listed nothing";
    const QRect anna = listing.cells.value(QStringLiteral("tag-grid"));
    const QRect bea = listing.cells.value(QStringLiteral("tag-grid-2"));
    ASSERT_FALSE(anna.isEmpty() || bea.isEmpty()) << "the tag list did not show both people";
    const QString window = keyboard->findWindow(QStringLiteral("^Corvane$"));
    ASSERT_FALSE(window.isEmpty());
    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});

    // The second cell of the tag list: a person's picture, lighter than the empty slot it leaves.
    const auto secondCell = [&] {
        const QImage cell = grabScreen().copy(bea);
        double sum = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                sum += qGray(cell.pixel(x, y));
        return cell.isNull() ? 0.0 : sum / (cell.width() * cell.height());
    };
    const double twoPeople = secondCell();

    // Anna dragged onto Bea: one person left, the bar saying so.
    keyboard->drag(anna.center(), bea.center());
    const QString text = QStringLiteral("Merged tags; you can undo this operation if you'd like.");
    const bool merged = listing.readUntil(program, [&] { return listing.said.contains(text); });
    double shown = 0;
    const bool onePerson = Keyboard::waitFor([&] { return (shown = secondCell()) < twoPeople - 20; });
    keepShot(grabScreen(), QStringLiteral("merge-%1").arg(QLatin1String(GetParam())));
    ASSERT_TRUE(merged) << "no alert bar said the people were merged; said: " << qPrintable(listing.said.join(u'|'));
    EXPECT_TRUE(onePerson) << "the tag list still shows two people (" << shown << " against " << twoPeople << ")";

    // Edit > Undo gives both back.
    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(Keyboard::waitFor([&] { return (shown = secondCell()) > twoPeople - 10; }))
        << "the undo left the second person out of the tag list (" << shown << " against " << twoPeople << ")";
    key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(program.waitForFinished(60000));
    readLibrary([&](ObjectManager &library) {
        for (const auto &[name, id] : {std::pair {QStringLiteral("Anna"), annasFace}, std::pair {QStringLiteral("Bea"), beasFace}}) {
            const TagPtr person = library.tagForName(name);
            ASSERT_TRUE(person) << qPrintable(name) << " did not come back";
            ASSERT_EQ(person->boxCount(), 1);
            EXPECT_EQ(person->boxList().first()->boxId(), id);
        }
    });
}

} // namespace takeoute2e
