// The faces nobody named, gathered by person in the real program: View > Group Unnamed Faces shows one cell a
// person, a name typed on a group names all its faces in one step that Edit > Undo takes back, and a group dragged
// onto a person in the tag list takes that person's name. Real faces: chips of Debian's libdlib19.1 labelled set
// (two people) pasted into photos, imported, detected and described by the program itself; keys and the drag go
// through xdotool, with a window manager and without.
#include "CommandListing.h"
#include "EndToEndFixture.h"

#include <Box.h>
#include <KXStringAdditions.h>
#include <LibraryArchive.h>

#include <QDir>
#include <QImage>
#include <QPainter>

namespace facegroupse2e {

using namespace e2e;

const QString LabelledSet = QStringLiteral("/usr/share/doc/libdlib19.1/examples/johns");

class FaceGroupsEndToEndTest : public WindowManagerTest
{
protected:
    void TearDown() override
    {
        stopAll({&program});
        ObjectManager::resetSharedManager();
        LibraryFolders::setLibraryDir(QString());
        WindowManagerTest::TearDown();
    }

    void key(const QString &name) const { keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name}); }
    void type(const QString &text) const
    {
        keyboard->send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    }
    void click(const QPoint &at) const
    {
        keyboard->movePointer(at.x(), at.y());
        keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
    }

    // The person's chips at these places of the set (in name order) pasted, enlarged, into photos of their own
    // ("<person>-<n>.jpg") over a gradient, each at a size and place of its own (the detector finds the chosen ones
    // so pasted; it misses some of the set's close-cut chips).
    static void writePhotos(const QString &folder, const QString &person, const QList<int> &chosen)
    {
        const QStringList chips = QDir(LabelledSet + u'/' + person).entryList({QStringLiteral("*.jpg")}, QDir::Files,
                                                                               QDir::Name);
        for (int i : chosen) {
            ASSERT_LT(i, chips.size()) << "the labelled set lacks chips of " << qPrintable(person);
            QImage photo(800, 600, QImage::Format_RGB32);
            QPainter painter(&photo);
            QLinearGradient gradient(0, 0, 0, 600);
            gradient.setColorAt(0, QColor(0x5a, 0x78, 0x96));
            gradient.setColorAt(1, QColor(0xa0, 0x96, 0x78));
            painter.fillRect(photo.rect(), gradient);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            const QImage chip(LabelledSet + u'/' + person + u'/' + chips[i]);
            ASSERT_FALSE(chip.isNull());
            const int side = int(150 * (1.4 + 0.15 * (i % 4)));
            const QPoint centre(220 + 37 * (i % 10), 200 + 23 * (i % 7));
            painter.drawImage(QRect(centre - QPoint(side / 2, side / 2), QSize(side, side)), chip);
            painter.end();
            ASSERT_TRUE(photo.save(folder + QStringLiteral("/%1-%2.jpg").arg(person).arg(i), "JPEG", 92));
        }
    }

    // The faces the import found on the person's photos.
    static QList<BoxPtr> facesOf(ObjectManager &library, const QString &person)
    {
        QList<BoxPtr> faces;
        for (const BoxPtr &box : library.boxes())
            if (box->photo() && QFileInfo(resolveAlias(box->photo()->aliasImagePath())).fileName().startsWith(person + u'-'))
                faces << box;
        return faces;
    }

    // The first cell of the face grid, once the grid shows that many cells.
    bool waitForCells(CommandListing &listing, int cells)
    {
        return listing.readUntil(program, [&] { return listing.shown.value(QStringLiteral("face-grid"), -1) == cells; });
    }

    // The screen once it stopped changing (the grid draws its full pictures a moment after the small ones), kept
    // beside the log; answers the face grid's first cell on it.
    QImage cellShot(const CommandListing &listing, const QString &name)
    {
        QImage screen = grabScreen(root + u'/' + name + QStringLiteral(".png"));
        Keyboard::waitFor([&] {
            const QImage again = grabScreen(root + u'/' + name + QStringLiteral(".png"));
            return std::exchange(screen, again) == again;
        });
        keepShot(screen, QStringLiteral("face-groups-%1-%2").arg(GetParam(), name));
        return screen.copy(listing.cells.value(QStringLiteral("face-grid")));
    }

    // How far two pictures of one place lie apart: the mean difference of their pixels' channels, 0 to 255.
    static double difference(const QImage &a, const QImage &b)
    {
        if (a.size() != b.size() || a.isNull())
            return 255;
        double sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            }
        return sum / (3.0 * a.width() * a.height());
    }

    QProcess program;
};

INSTANTIATE_TEST_SUITE_P(Desktops, FaceGroupsEndToEndTest, ::testing::Values("none", "openbox"),
                         WindowManagerTest::desktopName);

TEST_P(FaceGroupsEndToEndTest, AGroupIsNamedByTypingUndoneAndNamedByADropOnAPerson)
{
    ASSERT_TRUE(QDir(LabelledSet).exists())
        << "the labelled faces of libdlib19.1 are missing (scripts/setup test installs them)";
    const QString folder = root + QStringLiteral("/DCIM");
    QDir().mkpath(folder);
    const QString savage = QStringLiteral("John_Savage"), salley = QStringLiteral("John_Salley");
    ASSERT_NO_FATAL_FAILURE(writePhotos(folder, savage, {0, 1, 2, 3, 4, 5}));
    ASSERT_NO_FATAL_FAILURE(writePhotos(folder, salley, {3, 4, 5, 7}));
    ASSERT_EQ(run({QStringLiteral("--import"), folder, QStringLiteral("--screenshot"), root + "/imported.png"}), 0);

    // One face of each is named: the person with more unnamed faces left makes the first (largest) group.
    QString first, second;
    int firstUnnamed = 0, secondNamed = 1;
    ASSERT_NO_FATAL_FAILURE(changeLibrary([&](ObjectManager &library) {
        QList<BoxPtr> a = facesOf(library, savage), b = facesOf(library, salley);
        ASSERT_GE(a.size(), 4) << "the detector found too few of the pasted faces: " << library.boxes().count()
                               << " faces on " << library.photos().count() << " photos";
        ASSERT_GE(b.size(), 3) << "the detector found too few of the pasted faces";
        if (a.size() == b.size())
            a.removeLast(); // left out of the groups: named below with the first
        for (const auto &[faces, name] : {std::pair {&a, QStringLiteral("Bea")}, std::pair {&b, QStringLiteral("Sal")}}) {
            const TagPtr tag = Tag::create();
            tag->setName(name);
            library.addTagToLibrary(tag);
            library.addBoxToTag(faces->first(), tag);
        }
        if (a.size() < facesOf(library, savage).size()) {
            library.addBoxToTag(facesOf(library, savage).last(), library.tagForName(QStringLiteral("Bea")));
            secondNamed = 2;
        }
        first = a.size() > b.size() ? QStringLiteral("Bea") : QStringLiteral("Sal");
        second = first == QStringLiteral("Bea") ? QStringLiteral("Sal") : QStringLiteral("Bea");
        firstUnnamed = int(std::max(a.size(), b.size())) - 1;
    }));

    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("commands:faces")});
    ASSERT_TRUE(program.waitForStarted());
    CommandListing listing;
    ASSERT_TRUE(listing.readToEnd(program)) << "the program listed nothing";
    EXPECT_EQ(listing.menuKeys.value(QStringLiteral("View/Group Unnamed Faces")), QStringLiteral("Ctrl+Shift+G"));
    const QString window = keyboard->findWindow(QStringLiteral("^Corvane$"));
    ASSERT_FALSE(window.isEmpty());
    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});

    // Grouped: two people, the larger first.
    key(QStringLiteral("ctrl+shift+g"));
    ASSERT_TRUE(waitForCells(listing, 2)) << "the face grid did not show the two groups";
    const QImage grouped = cellShot(listing, QStringLiteral("grouped"));

    // A click on the first group and its person's name typed: the popup's first match takes the whole group.
    click(listing.cells.value(QStringLiteral("face-grid")).center());
    type(first.left(2));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForCells(listing, 1)) << "naming the group by typing left it in the grid";
    const QImage named = cellShot(listing, QStringLiteral("named-by-typing"));
    ASSERT_TRUE(listing.readUntil(program, [&] { return !listing.bars.isEmpty(); })) << "no alert bar with Undo";
    EXPECT_EQ(listing.bars.last().text, QStringLiteral("%1 faces named %2.").arg(firstUnnamed).arg(first));
    EXPECT_EQ(listing.bars.last().button, QStringLiteral("Undo"));
    EXPECT_GT(difference(grouped, named), 8.0) << "the first cell still shows the group just named";

    // Edit > Undo gives the group back, in its place.
    key(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(waitForCells(listing, 2)) << "undo did not give the group back";
    const QImage undone = cellShot(listing, QStringLiteral("undone"));
    EXPECT_LT(difference(grouped, undone), 4.0) << "the group came back looking otherwise";

    // The group dragged onto its person in the tag list.
    const QRect person = listing.cells.value(first == QStringLiteral("Bea") ? QStringLiteral("tag-grid")
                                                                           : QStringLiteral("tag-grid-2"));
    ASSERT_FALSE(person.isEmpty()) << "the tag list showed no place for " << qPrintable(first);
    keyboard->drag(listing.cells.value(QStringLiteral("face-grid")).center(), person.center());
    ASSERT_TRUE(waitForCells(listing, 1)) << "the group dropped on its person stayed in the grid";
    cellShot(listing, QStringLiteral("named-by-drop"));

    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(program.waitForFinished(60000));
    ASSERT_EQ(program.exitCode(), 0);
    readLibrary([&](ObjectManager &library) {
        const TagPtr tag = library.tagForName(first);
        ASSERT_TRUE(tag);
        EXPECT_EQ(tag->boxCount(), firstUnnamed + 1) << "the drop did not name every face of the group";
        for (const BoxPtr &box : tag->boxes())
            EXPECT_TRUE(QFileInfo(resolveAlias(box->photo()->aliasImagePath())).fileName().startsWith(first == QStringLiteral("Bea") ? savage : salley));
        EXPECT_EQ(library.tagForName(second)->boxCount(), secondNamed) << "the other person took faces too";
    });
}

} // namespace facegroupse2e
