// The tag editor in the real program, as a person uses it: its address and note as tall with an automatic-sharing
// hint as without, the text typed in its fields readable as it is typed, and the faces of its icon grid after one
// is removed with the keyboard. Keys and clicks go through xdotool; what the editor shows is read from
// screenshots, which are kept beside the test's log.
#include "EndToEndFixture.h"

#include <Box.h>

#include <QFile>

#include <algorithm>

// A namespace of its own: the test files are compiled together.
namespace tageditore2e {

using namespace e2e;

// Pixels of a face in colour (skin: neither grey nor the orange of the selection's outline) and of a face in grey
// (light enough to be no part of the panel).
bool coloured(const QColor &c)
{
    return c.red() > c.green() && c.green() > c.blue() && c.red() - c.blue() > 40 && c.blue() > 40;
}

bool lightGrey(const QColor &c)
{
    return c.red() > 90 && c.red() < 235 && std::abs(c.red() - c.green()) < 6 && std::abs(c.green() - c.blue()) < 6;
}

// How many pixels of the area pass the test, and their median point (most of them lie in one face's icon; the
// selection's outline around another adds a few).
int pixelsWhere(const QImage &screen, const QRect &area, bool (*test)(const QColor &), QPoint *middle = nullptr)
{
    QList<int> xs, ys;
    const QRect within = area & screen.rect();
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (test(screen.pixelColor(x, y))) {
                xs << x;
                ys << y;
            }
    if (middle && !xs.isEmpty()) {
        std::sort(xs.begin(), xs.end());
        std::sort(ys.begin(), ys.end());
        *middle = QPoint(xs.at(xs.size() / 2), ys.at(ys.size() / 2));
    }
    return int(xs.size());
}

class TagEditorEndToEndTest : public OwnDisplayTest
{
protected:
    void TearDown() override
    {
        stopAll({&program});
        OwnDisplayTest::TearDown();
    }

    void key(const QString &name) const
    {
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name});
    }

    // Starts the program with the editor open on the tag; answers the editor's window, empty when it did not show.
    QString openEditor(const QString &tag)
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("tag-editor:") + tag});
        if (!program.waitForStarted())
            return {};
        mainWindow = keyboard->findWindow(QStringLiteral("^Corvane$"));
        const QString editor = keyboard->findWindow(QStringLiteral("^Tag Editor$"));
        if (!editor.isEmpty())
            keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), editor});
        return editor;
    }

    // A library of three photos with Anna, no faces of hers, and her details as given; the settings of sharing.
    void writeAnna(bool signedIn, bool autoshare, const QStringList &emails, bool automaticSharing)
    {
        ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
        ASSERT_NO_FATAL_FAILURE(changeLibrary([&](ObjectManager &library) {
            const TagPtr anna = Tag::create();
            anna->setName(QStringLiteral("Anna"));
            anna->setPerson(true);
            anna->setEmails(emails);
            anna->setAutoshare(autoshare);
            library.addTagToLibrary(anna);
        }));
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setBool(signedIn, QStringLiteral("KXCSEnableSharingCheckBox"));
        settings.setBool(automaticSharing, QStringLiteral("KXPrefGlobalAutoshareCheckBox"));
        // No service to reach from here.
        settings.setObject(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("VRKServiceEndpoint"));
        ASSERT_TRUE(settings.synchronize());
    }

    void quit()
    {
        keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
        key(QStringLiteral("ctrl+q"));
        ASSERT_TRUE(program.waitForFinished(60000));
        program.close();
    }

    QProcess program;
    QString mainWindow;
};

// Where, below its own top, the part of the screen shows the picture (its rows compared with a small tolerance);
// -1 when it shows it nowhere within `reach` rows.
int rowsDownWhereShown(const QImage &screen, const QRect &area, const QImage &part, int reach)
{
    for (int dy = 0; dy <= reach; ++dy) {
        bool same = true;
        for (int y = 0; y < part.height() && same; ++y)
            for (int x = 0; x < part.width(); ++x) {
                const QRgb a = screen.pixel(area.left() + x, area.top() + dy + y), b = part.pixel(x, y);
                if (std::abs(qRed(a) - qRed(b)) > 24 || std::abs(qGreen(a) - qGreen(b)) > 24
                    || std::abs(qBlue(a) - qBlue(b)) > 24) {
                    same = false;
                    break;
                }
            }
        if (same)
            return dy;
    }
    return -1;
}

// An automatic-sharing hint (sign in, add an e-mail address, allow it in the preferences) takes room of its own:
// the street, city, state, ZIP, country and note rows show as they do without a hint, lower down.
TEST_F(TagEditorEndToEndTest, AHintLeavesTheAddressAndTheNoteAsTallAsWithout)
{
    const struct
    {
        const char *name;
        bool signedIn;
        bool autoshare;
        QStringList emails;
        bool automaticSharing;
        bool clickShare; // "Share photos automatically" clicked once the editor shows
    } cases[] = {
        {"no-hint", false, false, {}, false, false},
        {"sign-in", false, true, {QStringLiteral("anna@example.org")}, false, false},
        {"preference", true, true, {QStringLiteral("anna@example.org")}, false, false},
        // Only a click can ask for it: a person without an address is never stored sharing automatically.
        {"e-mail", true, false, {}, true, true},
    };
    QImage rows; // the address and note without a hint
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(package).removeRecursively();
        ASSERT_NO_FATAL_FAILURE(writeAnna(c.signedIn, c.autoshare, c.emails, c.automaticSharing));
        const QString editor = openEditor(QStringLiteral("Anna"));
        ASSERT_FALSE(editor.isEmpty()) << "the tag editor did not show";
        QRect panel;
        QImage screen;
        // The panel as it settles: twice the same size and picture, other than `before`.
        const auto settle = [&](const QImage before) {
            return Keyboard::waitFor([&] {
                const QRect now = keyboard->windowGeometry(editor);
                const QImage shot = grabScreen();
                const bool settled = !now.isEmpty() && now == panel && shot == screen && shot != before;
                panel = now;
                screen = shot;
                return settled;
            });
        };
        ASSERT_TRUE(settle(QImage()));
        if (c.clickShare) {
            // The box beside "Person", which is checked.
            keyboard->movePointer(panel.left() + 113, panel.top() + 154);
            keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
            const bool changed = settle(screen);
            if (!changed)
                keepShot(grabScreen(), QStringLiteral("tag-editor-hint-") + QLatin1String(c.name));
            ASSERT_TRUE(changed) << "nothing changed, or the panel did not settle, after the click on the box";
        }
        keepShot(screen, QStringLiteral("tag-editor-hint-") + QLatin1String(c.name));
        // From the street's row to the note's foot, inside the panel's edges.
        const QRect area(panel.left() + 6, panel.top() + 170, panel.width() - 12, 200);
        if (rows.isNull()) {
            rows = screen.copy(area);
        } else {
            EXPECT_GT(rowsDownWhereShown(screen, area, rows, panel.height() - 370), 0)
                << "the address and the note are not shown whole below the hint";
        }
        ASSERT_NO_FATAL_FAILURE(quit());
    }
}

// What is typed in the E-mail and Mobile fields shows light on the dark field while it is typed, not only once
// the field is left.
TEST_F(TagEditorEndToEndTest, TextTypedInTheAddressFieldsIsReadableAsItIsTyped)
{
    ASSERT_NO_FATAL_FAILURE(writeAnna(false, false, {}, false));
    const QString editor = openEditor(QStringLiteral("Anna"));
    ASSERT_FALSE(editor.isEmpty()) << "the tag editor did not show";
    const QRect panel = keyboard->windowGeometry(editor);
    ASSERT_FALSE(panel.isEmpty());
    const struct
    {
        const char *name;
        int row; // the field's middle below the panel's top
        const char *text;
    } fields[] = {{"e-mail", 96, "someone@example.org"}, {"mobile", 124, "+46 70 123 45 67"}};
    for (const auto &field : fields) {
        SCOPED_TRACE(field.name);
        const QRect inside(panel.left() + 170, panel.top() + field.row - 7, 250, 14);
        keyboard->movePointer(inside.center().x(), inside.center().y());
        keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
        keyboard->send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                        QLatin1String(field.text)});
        const auto light = [](const QColor &c) { return c.lightness() > 180; };
        int lightPixels = 0, all = 0;
        QImage screen;
        // Typed: some light pixels (the letters) on a field that is mostly dark.
        const bool readable = Keyboard::waitFor([&] {
            screen = grabScreen();
            lightPixels = all = 0;
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x, ++all)
                    lightPixels += light(screen.pixelColor(x, y)) ? 1 : 0;
            return lightPixels > 40 && lightPixels < all / 3;
        });
        keepShot(screen, QStringLiteral("tag-editor-typing-") + QLatin1String(field.name));
        EXPECT_TRUE(readable) << lightPixels << " of " << all << " pixels of the field are light";
        key(QStringLiteral("Tab"));
    }
    ASSERT_NO_FATAL_FAILURE(quit());
}

// Anna has a face in colour and one in grey (the same photo made grey). The colour icon clicked and Backspace:
// the colour face leaves her, and the grid shows her grey face alone.
TEST_F(TagEditorEndToEndTest, AfterBackspaceTheIconsAreTheFacesTheTagStillHolds)
{
    const QString pictures = root + QStringLiteral("/faces");
    QDir().mkpath(pictures);
    const QImage astronaut(testsupport::fixturePath(QStringLiteral("faces/astronaut.png")));
    ASSERT_TRUE(astronaut.save(pictures + QStringLiteral("/colour.png")));
    ASSERT_TRUE(astronaut.convertToFormat(QImage::Format_Grayscale8).save(pictures + QStringLiteral("/grey.png")));
    ASSERT_EQ(run({QStringLiteral("--import"), pictures, QStringLiteral("--screenshot"),
                   root + QStringLiteral("/imported.png")}),
              0);
    ASSERT_NO_FATAL_FAILURE(changeLibrary([](ObjectManager &library) {
        ASSERT_EQ(library.boxes().count(), 2) << "a face was not found in each photo";
        const TagPtr anna = Tag::createWithBoxes(library.boxes().allObjects());
        anna->setName(QStringLiteral("Anna"));
        library.addTagToLibrary(anna);
    }));
    const QString editor = openEditor(QStringLiteral("Anna"));
    ASSERT_FALSE(editor.isEmpty()) << "the tag editor did not show";
    const QRect panel = keyboard->windowGeometry(editor);
    ASSERT_FALSE(panel.isEmpty());
    // The icon grid lies above the buttons at the panel's foot, below the note.
    const QRect icons(panel.left(), panel.top() + panel.height() * 62 / 100, panel.width(),
                      panel.height() * 38 / 100 - 50);
    QPoint colourIcon;
    QImage before;
    const bool both = Keyboard::waitFor([&] {
        before = grabScreen();
        return pixelsWhere(before, icons, lightGrey) > 800 && pixelsWhere(before, icons, coloured, &colourIcon) > 800;
    });
    keepShot(before, QStringLiteral("tag-editor-icons-before"));
    ASSERT_TRUE(both) << "the grid does not show both faces";

    keyboard->movePointer(colourIcon.x(), colourIcon.y());
    keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
    key(QStringLiteral("BackSpace"));
    QImage after;
    const bool shown = Keyboard::waitFor([&] {
        after = grabScreen();
        return pixelsWhere(after, icons, coloured) < 50 && pixelsWhere(after, icons, lightGrey) > 800;
    });
    keepShot(after, QStringLiteral("tag-editor-icons-after"));
    EXPECT_TRUE(shown) << "the grid shows " << pixelsWhere(after, icons, coloured) << " colour and "
                       << pixelsWhere(after, icons, lightGrey) << " grey pixels";

    ASSERT_NO_FATAL_FAILURE(quit());
    readLibrary([](ObjectManager &library) {
        const TagPtr anna = library.tagForName(QStringLiteral("Anna"));
        ASSERT_TRUE(anna);
        ASSERT_EQ(anna->boxCount(), 1) << "Backspace did not remove the face";
        EXPECT_EQ(anna->boxList().first()->photo()->lastKnownImageFileName(), QStringLiteral("grey.png"));
    });
}


} // namespace tageditore2e
