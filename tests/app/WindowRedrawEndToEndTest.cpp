// What the main window shows after a change that only the records know of, on the real program driven by the
// pointer and the keys: a tag renamed in the tag editor, the search tray emptied, a missing photo located, a
// turned photo put in the trash and back, a photo turned and put back in the single view. And the help pages held
// against the program's own menus and window, and the tag editor's "?" against the page it opens.
#include "CommandListing.h"
#include "EndToEndFixture.h"
#include "ScreenPatterns.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

using namespace e2e;

namespace {

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// How many pixels of the area differ between the two screens.
int differingPixels(const QImage &a, const QImage &b, const QRect &area)
{
    int count = 0;
    const QRect within = area & a.rect() & b.rect();
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            count += near(a.pixel(x, y), b.pixel(x, y), 24) ? 0 : 1;
    return count;
}

// How many pixels of the area show (nearly) the colour.
int pixelsOfColour(const QImage &screen, const QRect &area, const QColor &colour)
{
    int count = 0;
    const QRect within = area & screen.rect();
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            count += near(screen.pixel(x, y), colour.rgb(), 40) ? 1 : 0;
    return count;
}

// A key as the menus list it and as the help writes it, compared without the order of its parts.
QStringList keyParts(const QString &key)
{
    QStringList parts = key.trimmed().toLower().split(u'+');
    std::sort(parts.begin(), parts.end());
    return parts;
}

QString plainText(QString html)
{
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return html.replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"))
        .simplified();
}

} // namespace

class WindowRedrawEndToEndTest : public OwnDisplayTest
{
protected:
    void setDefault(const QString &key, const QVariant &value)
    {
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setObject(value, key);
        ASSERT_TRUE(settings.synchronize());
    }

    // Starts the program as `--show commands[:VIEW]` does, with its places listed once it is at rest; answers its
    // main window (empty when it did not come).
    QString startListed(QProcess &program, CommandListing &listing, const QString &view = {}) const
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANE_PROGRAM),
                      {QStringLiteral("--show"),
                       view.isEmpty() ? QStringLiteral("commands") : QStringLiteral("commands:") + view});
        if (!program.waitForStarted() || !listing.readToEnd(program))
            return {};
        const QString window = keyboard->findWindow(QStringLiteral("^Corvane$"));
        if (!window.isEmpty())
            keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        return window;
    }

    void key(const QString &name) const
    {
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name});
    }
    void type(const QString &text) const
    {
        keyboard->send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    }
    void click(const QPoint &at, int times = 1) const
    {
        keyboard->movePointer(at.x() - 3, at.y());
        keyboard->movePointer(at.x(), at.y());
        keyboard->send({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(times),
                        QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
    }

    // The screen once `shows` holds for it, looked for up to a minute (the last look when it never did); kept
    // under the name given when CORVANE_KEEP_SCREENSHOTS names a folder.
    QImage screenOnce(const std::function<bool(const QImage &)> &shows, const QString &name, bool *held) const
    {
        QImage screen;
        *held = Keyboard::waitFor([&] {
            screen = grabScreen();
            return !screen.isNull() && shows(screen);
        });
        if (qEnvironmentVariableIsSet("CORVANE_KEEP_SCREENSHOTS"))
            screen.save(qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS") + u'/' + name);
        return screen;
    }

    // The screen once two looks in a row show the area alike: whatever the last step started has been drawn.
    QImage settledScreen(const QRect &area) const
    {
        QImage last = grabScreen(), now;
        Keyboard::waitFor([&] {
            now = grabScreen();
            const bool same = differingPixels(last, now, area) == 0;
            last = now;
            return same;
        });
        return now;
    }

    // The person's picture, inside its outline, where the program last reported the tag, once no alert bar
    // pushes the grid down and two looks in a row show it alike and as wanted; null when it never did.
    QImage personsPicture(QProcess &running, CommandListing &places, const QString &shot,
                          const std::function<bool(const QImage &)> &wanted) const
    {
        QImage last, now;
        const bool came = Keyboard::waitFor([&] {
            places.readWhatCame(running);
            const QRect at = places.cells.value(QStringLiteral("tag-grid")).adjusted(4, 4, -4, -4);
            if (at.isEmpty())
                return false;
            now = grabScreen().copy(at);
            const bool still = now == last;
            last = now;
            return still && places.settled && wanted(now);
        });
        if (qEnvironmentVariableIsSet("CORVANE_KEEP_SCREENSHOTS"))
            grabScreen(qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS") + u'/' + shot);
        return came ? now : QImage();
    }

    static bool alike(const QImage &a, const QImage &b)
    {
        return a.size() == b.size() && differingPixels(a, b, a.rect()) < 20;
    }

    // The area once two looks in a row show it alike, and not in one plain colour (pictures drawn there).
    QImage stillPictures(const QRect &area) const
    {
        QImage last, now;
        Keyboard::waitFor([&] {
            now = grabScreen().copy(area);
            const bool still = !now.isNull() && now == last;
            last = now;
            return still && pixelsOfColour(now, now.rect(), now.pixelColor(0, 0)) < now.width() * now.height() * 9 / 10;
        });
        return now;
    }

    void quit(QProcess &program, const QString &window) const
    {
        keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        key(QStringLiteral("ctrl+q"));
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 0);
    }
};

// The user names "Anna" anew in the tag editor and leaves the name field: the tag grid shows the new name under her
// picture while the editor is still open, with nothing else redrawn.
TEST_F(WindowRedrawEndToEndTest, ANameChangedInTheTagEditorShowsInTheTagGridAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary(true));
    ASSERT_NO_FATAL_FAILURE(setDefault(QStringLiteral("KXCurrentShowTagDetails"), true));
    QProcess program;
    CommandListing listing;
    const QString window = startListed(program, listing);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    const QRect tag = listing.cells.value(QStringLiteral("tag-grid"));
    ASSERT_FALSE(tag.isEmpty()) << "the tag grid shows no tag";
    // The name runs under the picture, a little wider than it.
    const QRect name(tag.x() - 12, tag.bottom() + 2, tag.width() + 24, 20);

    click(tag.center(), 2);
    const QString editor = keyboard->findWindow(QStringLiteral("^Tag Editor$"));
    ASSERT_FALSE(editor.isEmpty()) << "a double click on the tag did not open the editor";
    const QImage before = settledScreen(name);
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("Zoe Quinn"));
    key(QStringLiteral("Tab"));
    bool renamed = false;
    screenOnce([&](const QImage &screen) { return differingPixels(before, screen, name) > 20; },
               QStringLiteral("tag-renamed.png"), &renamed);
    EXPECT_TRUE(renamed) << "the tag grid still shows the old name";
    EXPECT_TRUE(keyboard->visibleWindowsOf(program.processId()).contains(editor)) << "the editor closed";
    key(QStringLiteral("Return"));
    ASSERT_NO_FATAL_FAILURE(quit(program, window));
    readLibrary([](ObjectManager &library) {
        ASSERT_EQ(library.tags().size(), 1);
        EXPECT_EQ(library.tags().first()->name(), QStringLiteral("Zoe Quinn"));
    });
}

// "Anna" dragged into the search tray: the breadcrumb bar names the search results. Clear empties the tray: the bar
// reads as it did before the search, over the whole library.
TEST_F(WindowRedrawEndToEndTest, EmptyingTheSearchTrayTakesTheSearchResultsOffTheBreadcrumbBar)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary(true));
    QProcess program;
    CommandListing listing;
    const QString window = startListed(program, listing);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    const QRect tag = listing.cells.value(QStringLiteral("tag-grid"));
    const QRect tray = listing.cells.value(QStringLiteral("search-tray"));
    const QRect clear = listing.buttons.value(QStringLiteral("finderClearButton"));
    const QRect play = listing.buttons.value(QStringLiteral("breadCrumb.play"));
    ASSERT_FALSE(tag.isEmpty() || tray.isEmpty() || clear.isEmpty() || play.isEmpty());
    ASSERT_EQ(listing.shown.value(QStringLiteral("photo-grid")), 3);
    // The bar's second crumb, right of its divider: the bar starts 10 points inside the grid's left edge.
    const QRect crumb(listing.window.x() + 10 + 150, play.y() - 6, 240, play.height() + 12);
    const QImage before = settledScreen(crumb);

    keyboard->drag(tag.center(), tray.center());
    ASSERT_TRUE(listing.readUntil(program, [&] { return listing.shown.value(QStringLiteral("photo-grid")) == 2; }))
        << "the tray did not take Anna";
    bool named = false;
    screenOnce([&](const QImage &screen) { return differingPixels(before, screen, crumb) > 50; },
               QStringLiteral("breadcrumb-searching.png"), &named);
    EXPECT_TRUE(named) << "the bar does not name the search results";

    click(clear.center());
    ASSERT_TRUE(listing.readUntil(program, [&] { return listing.shown.value(QStringLiteral("photo-grid")) == 3; }))
        << "Clear did not empty the tray";
    bool back = false;
    screenOnce([&](const QImage &screen) { return differingPixels(before, screen, crumb) == 0; },
               QStringLiteral("breadcrumb-cleared.png"), &back);
    EXPECT_TRUE(back) << "the bar still names the search results";
    ASSERT_NO_FATAL_FAILURE(quit(program, window));
}

// The first photo's picture file went away; the photo opens alone, its filmstrip cell marked as missing. Locate
// Photo... points it at the file where it now is: the cell shows the picture, unmarked, at once.
TEST_F(WindowRedrawEndToEndTest, ALocatedPhotosFilmstripCellLosesItsMissingMark)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    const QString pictures = root + QStringLiteral("/home/Pictures/");
    QDir().mkpath(pictures + QStringLiteral("Found"));
    const QString found = pictures + QStringLiteral("Found/Harbour.jpg");
    ASSERT_TRUE(QFile::rename(pictures + QStringLiteral("Harbour.jpg"), found));
    QProcess program;
    CommandListing listing;
    const QString window = startListed(program, listing, QStringLiteral("photo"));
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    const QRect locate = listing.buttons.value(QStringLiteral("photo.locate"));
    const QRect previous = listing.buttons.value(QStringLiteral("photo.previous"));
    const QRect next = listing.buttons.value(QStringLiteral("photo.next"));
    ASSERT_FALSE(locate.isEmpty()) << "the photo shown is not the missing one";
    ASSERT_FALSE(previous.isEmpty() || next.isEmpty());
    // The selected cell sits in the middle of the strip between its arrows; the middle of its picture.
    const QPoint middle((previous.right() + next.left()) / 2, previous.center().y());
    const QRect picture(middle.x() - 25, middle.y() - 15, 50, 30);
    const QColor colour(Qt::darkCyan);
    bool marked = false;
    screenOnce([&](const QImage &screen) { return pixelsOfColour(screen, picture, colour) < 50; },
               QStringLiteral("filmstrip-missing.png"), &marked);
    ASSERT_TRUE(marked) << "the missing photo's cell is not marked";

    const QStringList before = keyboard->visibleWindowsOf(program.processId());
    click(locate.center());
    QString panel;
    ASSERT_TRUE(Keyboard::waitFor([&] {
        for (const QString &shown : keyboard->visibleWindowsOf(program.processId()))
            if (!before.contains(shown))
                panel = shown;
        return !panel.isEmpty() && keyboard->send({QStringLiteral("getwindowfocus")}) == panel;
    })) << "Locate Photo... opened no panel";
    type(found);
    key(QStringLiteral("Return"));
    bool unmarked = false;
    screenOnce([&](const QImage &screen) { return pixelsOfColour(screen, picture, colour) > 1000; },
               QStringLiteral("filmstrip-located.png"), &unmarked);
    EXPECT_TRUE(unmarked) << "the located photo's cell still shows it missing";
    ASSERT_NO_FATAL_FAILURE(quit(program, window));
}

// The help that comes with the program: every menu command its pages name is in the menus, with the key they
// give it, and the filmstrip is where the pages say, above the photo. Corvane Help opens with F1.
TEST_F(WindowRedrawEndToEndTest, TheHelpPagesNameTheMenusCommandsAndTheFilmstripAboveThePhoto)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    QProcess program;
    CommandListing listing;
    const QString window = startListed(program, listing, QStringLiteral("photo"));
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    ASSERT_FALSE(listing.menuKeys.isEmpty());
    const QRect strip = listing.buttons.value(QStringLiteral("photo.previous"));
    const QRect photo = listing.cells.value(QStringLiteral("photo"));
    ASSERT_FALSE(strip.isEmpty() || photo.isEmpty());
    EXPECT_LE(strip.bottom(), photo.top()) << "the filmstrip is not above the photo";

    const QString help = QFileInfo(QStringLiteral(CORVANE_PROGRAM))
                             .absoluteDir()
                             .absoluteFilePath(QStringLiteral("../share/corvane/Help"));
    const QRegularExpression command(QStringLiteral("<b>([^<]* &gt; [^<]*)</b>(\\s*\\(([^)<]*)\\))?"));
    const QRegularExpression row(QStringLiteral("<tr><td>([^<]*)</td><td>(.*)</td></tr>"));
    const auto menuPath
        = [](const QString &bold) { return plainText(bold).replace(QStringLiteral(" > "), QStringLiteral("/")); };
    const auto listed = [&](const QString &path) {
        for (auto it = listing.menuKeys.cbegin(); it != listing.menuKeys.cend(); ++it)
            if (it.key() == path || it.key().startsWith(path + u'/'))
                return true;
        return false;
    };
    int commands = 0, keys = 0;
    QString filmstrip;
    QDirIterator pages(help, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (pages.hasNext()) {
        const QString page = pages.next();
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(page);
        const QString html = QString::fromUtf8(file.readAll());
        SCOPED_TRACE(qPrintable(QFileInfo(page).fileName()));
        // Each command, and the key written after it.
        for (auto match = command.globalMatch(html); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            const QString path = menuPath(found.captured(1));
            ++commands;
            EXPECT_TRUE(listed(path)) << "no menu item " << qPrintable(path);
            const QString written = found.captured(3);
            if (!written.isEmpty() && !written.contains(QStringLiteral(" to ")) && listing.menuKeys.contains(path)) {
                ++keys;
                EXPECT_EQ(keyParts(written), keyParts(listing.menuKeys.value(path))) << qPrintable(path);
            }
        }
        // A table of keys: each key beside the command it names.
        for (auto match = row.globalMatch(html); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            const QStringList written = found.captured(1).split(QStringLiteral(" / "));
            QStringList paths;
            for (auto bold = command.globalMatch(found.captured(2)); bold.hasNext();)
                paths << menuPath(bold.next().captured(1));
            if (written.size() != paths.size() || found.captured(1).contains(QStringLiteral(" to ")))
                continue;
            for (int i = 0; i < paths.size(); ++i) {
                ++keys;
                EXPECT_EQ(keyParts(written[i]), keyParts(listing.menuKeys.value(paths[i]))) << qPrintable(paths[i]);
            }
        }
        for (const QString &sentence : plainText(html).split(u'.'))
            if (sentence.contains(QStringLiteral("filmstrip")) && sentence.contains(QStringLiteral(" photo")))
                filmstrip += sentence + u'.';
    }
    EXPECT_GT(commands, 20) << "the pages name hardly any command";
    EXPECT_GT(keys, 20) << "the pages give hardly any key";
    EXPECT_TRUE(filmstrip.contains(QStringLiteral("above"))) << qPrintable(filmstrip);
    EXPECT_FALSE(filmstrip.contains(QStringLiteral("below"))) << qPrintable(filmstrip);
    EXPECT_TRUE(listed(QStringLiteral("View/Sort Photos By")));

    // F1 shows the pages in a window of their own.
    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    key(QStringLiteral("F1"));
    EXPECT_FALSE(keyboard->findWindow(QStringLiteral("^Corvane Help")).isEmpty()) << "F1 opened no help";
    bool shown = false;
    screenOnce([](const QImage &) { return true; }, QStringLiteral("help.png"), &shown);
    ASSERT_NO_FATAL_FAILURE(quit(program, window));
}

// The "?" beside "Share photos automatically" in the tag editor opens the sharing page at its section on automatic
// sharing: the help window shows what the page's own link to that section shows, not the page's top.
TEST_F(WindowRedrawEndToEndTest, TheTagEditorsQuestionMarkOpensTheAutomaticSharingSection)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary(true));
    QProcess program;
    CommandListing listing;
    const QString window = startListed(program, listing);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    const QRect tag = listing.cells.value(QStringLiteral("tag-grid"));
    ASSERT_FALSE(tag.isEmpty()) << "the tag grid shows no tag";
    click(tag.center(), 2);
    const QString editor = keyboard->findWindow(QStringLiteral("^Tag Editor$"));
    ASSERT_FALSE(editor.isEmpty()) << "a double click on the tag did not open the editor";

    // The "?" is the push button in the row of the first check boxes (Person, Share photos automatically).
    const QRect panel = keyboard->windowGeometry(editor);
    ASSERT_FALSE(panel.isEmpty());
    QPoint question;
    bool found = false;
    screenOnce(
        [&](const QImage &screen) {
            const QColor body = commonest(screen, panel);
            QList<QPoint> boxes = placesOf(screen, panel, patternOver(QStringLiteral("HUDCheckboxOffN"), body))
                + placesOf(screen, panel, patternOver(QStringLiteral("HUDCheckboxOnN"), body));
            const Pattern left = patternOver(QStringLiteral("HUDButtonLeftN"), body);
            const QList<QPoint> buttons = placesOf(screen, panel, left);
            if (boxes.isEmpty())
                return false;
            std::sort(boxes.begin(), boxes.end(), [](QPoint a, QPoint b) { return a.y() < b.y(); });
            const int boxHeight = imageWithName(QStringLiteral("HUDCheckboxOffN")).toQImage().height();
            const QRect row(panel.left(), boxes.first().y() - 6, panel.width(), boxHeight + 12);
            for (const QPoint &button : buttons)
                if (row.contains(button) && button.x() > boxes.first().x()) {
                    question = button + QPoint(left.expected.width() + 3, left.expected.height() / 2);
                    return true;
                }
            return false;
        },
        QStringLiteral("tag-editor-help-button.png"), &found);
    ASSERT_TRUE(found) << "no push button beside the editor's check boxes";
    click(question);
    const QString help = keyboard->findWindow(QStringLiteral("^Corvane Help: Sharing photos$"));
    ASSERT_FALSE(help.isEmpty()) << "the \"?\" opened no sharing page";
    const QRect page = keyboard->windowGeometry(help);
    ASSERT_FALSE(page.isEmpty());
    keyboard->send({QStringLiteral("windowactivate"), QStringLiteral("--sync"), help});
    const QImage atSection = settledScreen(page);
    atSection.save(root + QStringLiteral("/help-automatic-sharing.png"));
    if (qEnvironmentVariableIsSet("CORVANE_KEEP_SCREENSHOTS"))
        atSection.save(qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS")
                       + QStringLiteral("/help-automatic-sharing.png"));

    // The page's top differs; its fourth link, "Automatic sharing", taken with Tab and Return, goes back to what the
    // "?" showed.
    key(QStringLiteral("Home"));
    bool moved = false;
    screenOnce([&](const QImage &screen) { return differingPixels(atSection, screen, page) > 500; },
               QStringLiteral("help-top.png"), &moved);
    EXPECT_TRUE(moved) << "the help opened at its top, not at the section";
    for (int i = 0; i < 4; ++i)
        key(QStringLiteral("Tab"));
    key(QStringLiteral("Return"));
    bool same = false;
    screenOnce([&](const QImage &screen) { return differingPixels(atSection, screen, page) == 0; },
               QStringLiteral("help-link.png"), &same);
    EXPECT_TRUE(same) << "the section's link shows another part of the page than the \"?\" did";

    key(QStringLiteral("Escape"));
    ASSERT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(help); }))
        << "Escape left the help open";
    ASSERT_NO_FATAL_FAILURE(quit(program, window));
}

// The astronaut's face named, the photos turned a quarter clockwise: the person's picture turns with hers. The
// photos put in the trash and back keep that picture as it was, and so does the next start.
TEST_F(WindowRedrawEndToEndTest, ATurnedPhotoPutInTheTrashAndBackKeepsItsPersonsPicture)
{
    ASSERT_NO_FATAL_FAILURE(importFaces());
    QProcess program;
    CommandListing listing;
    const QString window = startListed(program, listing);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    const auto picture = [&](QProcess &running, CommandListing &places, const QString &shot,
                             const std::function<bool(const QImage &)> &wanted) {
        return personsPicture(running, places, shot, wanted);
    };
    key(QStringLiteral("ctrl+t"));
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Box Grid")), QStringLiteral("Box Grid"));
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("Eileen Park"));
    key(QStringLiteral("Return"));
    key(QStringLiteral("ctrl+t"));
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Photo Grid")), QStringLiteral("Photo Grid"));
    const QImage upright
        = picture(program, listing, QStringLiteral("tag-named.png"), [](const QImage &) { return true; });
    ASSERT_FALSE(upright.isNull()) << "the face was not named";

    key(QStringLiteral("ctrl+a"));
    key(QStringLiteral("ctrl+r"));
    const QImage sideways = picture(program, listing, QStringLiteral("tag-turned.png"),
                                    [&](const QImage &now) { return !alike(now, upright); });
    ASSERT_FALSE(sideways.isNull()) << "the person's picture did not turn with the photo";

    // Delete puts the selected photos in the trash; the trash's menu puts them back.
    key(QStringLiteral("Delete"));
    key(QStringLiteral("ctrl+shift+t"));
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Trash")), QStringLiteral("Trash"));
    ASSERT_TRUE(listing.readUntil(program, [&] { return listing.cells.contains(QStringLiteral("trash")); }));
    const QPoint inTrash = listing.cells.value(QStringLiteral("trash")).center();
    key(QStringLiteral("ctrl+a"));
    const QStringList before = keyboard->visibleWindowsOf(program.processId());
    keyboard->movePointer(inTrash.x(), inTrash.y());
    keyboard->send({QStringLiteral("click"), QStringLiteral("3")});
    ASSERT_TRUE(Keyboard::waitFor([&] { return keyboard->visibleWindowsOf(program.processId()) != before; }))
        << "the trash's menu did not open";
    key(QStringLiteral("Down"));
    key(QStringLiteral("Return"));
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Photo Grid")), QStringLiteral("Photo Grid")) << "not put back";
    EXPECT_FALSE(picture(program, listing, QStringLiteral("tag-put-back.png"),
                         [&](const QImage &now) { return alike(now, sideways); })
                     .isNull())
        << "the person's picture changed when the photos came back from the trash";
    ASSERT_NO_FATAL_FAILURE(quit(program, window));

    QProcess again;
    CommandListing relisted;
    const QString reopened = startListed(again, relisted);
    ASSERT_FALSE(reopened.isEmpty()) << "the main window did not show again";
    EXPECT_FALSE(picture(again, relisted, QStringLiteral("tag-restarted.png"),
                         [&](const QImage &now) { return alike(now, sideways); })
                     .isNull())
        << "the person's picture changed over a restart";
    ASSERT_NO_FATAL_FAILURE(quit(again, reopened));
}

// The astronaut's face named and her photo opened on its own: Ctrl+R turns the person's picture with the photo. The
// photo put in the trash with the bar's trash button and put back from the trash's menu: the single view comes back
// with its filmstrip framing the photo it shows, as the arrows would frame it. Turned again there, without another
// photo opened in between, the person's picture follows again.
TEST_F(WindowRedrawEndToEndTest, ThePersonsPictureFollowsATurnAndTheFilmstripFramesThePhotoShownAfterPutBack)
{
    // The astronaut imported first and oldest, then the cat and the coffee: she is the first photo of the grid
    // whichever way it sorts them.
    const QString pictures = root + QStringLiteral("/home/Pictures/");
    const struct
    {
        const char *folder;
        const char *name;
        int year;
    } files[] = {{"First", "astronaut.png", 2001}, {"Later", "chelsea.png", 2002}, {"Later", "coffee.png", 2003}};
    for (const auto &file : files) {
        const QString copy = pictures + QLatin1String(file.folder) + u'/' + QLatin1String(file.name);
        QDir().mkpath(QFileInfo(copy).path());
        ASSERT_TRUE(QFile::copy(testsupport::fixturePath(QStringLiteral("faces/") + QLatin1String(file.name)), copy));
        QFile written(copy);
        ASSERT_TRUE(written.open(QIODevice::ReadWrite));
        ASSERT_TRUE(written.setFileTime(QDateTime(QDate(file.year, 1, 1), QTime(12, 0), Qt::UTC),
                                        QFileDevice::FileModificationTime));
    }
    for (const char *folder : {"First", "Later"})
        ASSERT_EQ(run({QStringLiteral("--import"), pictures + QLatin1String(folder), QStringLiteral("--screenshot"),
                       root + QStringLiteral("/imported.png")}),
                  0);
    QProcess program;
    CommandListing listing;
    const QString window = startListed(program, listing);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    ASSERT_TRUE(listing.readUntil(program, [&] { return listing.cells.contains(QStringLiteral("photo-grid-face")); }))
        << "the astronaut is not the first photo";
    key(QStringLiteral("ctrl+t"));
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Box Grid")), QStringLiteral("Box Grid"));
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("Eileen Park"));
    key(QStringLiteral("Return"));
    key(QStringLiteral("ctrl+t"));
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Photo Grid")), QStringLiteral("Photo Grid"));
    const QImage upright
        = personsPicture(program, listing, QStringLiteral("single-named.png"), [](const QImage &) { return true; });
    ASSERT_FALSE(upright.isNull()) << "the face was not named";

    key(QStringLiteral("Right"));
    key(QStringLiteral("space"));
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Photo Single")), QStringLiteral("Photo Single"));
    key(QStringLiteral("ctrl+r"));
    const QImage sideways = personsPicture(program, listing, QStringLiteral("single-turned.png"),
                                           [&](const QImage &now) { return !alike(now, upright); });
    ASSERT_FALSE(sideways.isNull()) << "the person's picture did not turn with the photo";

    // The bar's trash button, where the single view shows it.
    ASSERT_TRUE(listing.readUntil(program, [&] {
        return listing.cells.contains(QStringLiteral("photo"))
            && listing.buttons.contains(QStringLiteral("photo.next"));
    }));
    click(listing.buttons.value(QStringLiteral("breadCrumb.trash")).center());
    key(QStringLiteral("ctrl+shift+t"));
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Trash")), QStringLiteral("Trash"));
    ASSERT_TRUE(listing.readUntil(program, [&] { return listing.cells.contains(QStringLiteral("trash")); }))
        << "the photo did not go to the trash";
    key(QStringLiteral("ctrl+a"));
    const QStringList before = keyboard->visibleWindowsOf(program.processId());
    const QPoint inTrash = listing.cells.value(QStringLiteral("trash")).center();
    keyboard->movePointer(inTrash.x(), inTrash.y());
    keyboard->send({QStringLiteral("click"), QStringLiteral("3")});
    ASSERT_TRUE(Keyboard::waitFor([&] { return keyboard->visibleWindowsOf(program.processId()) != before; }))
        << "the trash's menu did not open";
    key(QStringLiteral("Down"));
    key(QStringLiteral("Return"));
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Photo Single")), QStringLiteral("Photo Single")) << "not put back";

    // The strip between its arrows as the program left it, and as the arrows frame the same photo.
    const QRect previous = listing.buttons.value(QStringLiteral("photo.previous"));
    const QRect next = listing.buttons.value(QStringLiteral("photo.next"));
    const QRect strip(QPoint(previous.right() + 1, previous.center().y() - 40),
                      QPoint(next.left() - 1, previous.center().y() + 40));
    const QImage putBack = stillPictures(strip);
    key(QStringLiteral("Right"));
    key(QStringLiteral("Left"));
    bool framed = false;
    screenOnce(
        [&](const QImage &screen) {
            return alike(screen.copy(strip), putBack) && alike(stillPictures(strip), putBack);
        },
        QStringLiteral("strip-put-back.png"), &framed);
    EXPECT_TRUE(framed) << "after Put Back the filmstrip did not frame the photo shown";

    // The astronaut again, turned once more: her picture follows.
    key(QStringLiteral("Left"));
    key(QStringLiteral("ctrl+r"));
    EXPECT_FALSE(personsPicture(program, listing, QStringLiteral("single-turned-again.png"),
                                [&](const QImage &now) { return !alike(now, sideways) && !alike(now, upright); })
                     .isNull())
        << "the person's picture did not follow the second turn";
    ASSERT_NO_FATAL_FAILURE(quit(program, window));
}
