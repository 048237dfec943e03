// A face taken out of its person in the real program, as a person does it: a right click on the named face in the
// Faces view's single view, Untag Face from its menu (by the keyboard), the alert bar saying so, Edit > Undo giving
// the name back. Under openbox and with no window manager.
#include "CommandListing.h"
#include "EndToEndFixture.h"

#include <Box.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <Tag.h>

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

} // namespace takeoute2e
