// The census: the real program on a small library, every entry of the census table pressed in its state, and
// its effect checked through the window list, the stored defaults or the saved library.
#include "CensusTable.h"
#include "EndToEndFixture.h"

#include <Box.h>
#include <Group.h>

#include <QBitArray>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QRect>
#include <QRegularExpression>
#include <QSet>

using namespace census;

namespace censustest {

namespace {

constexpr int EffectWaitMs = 10000;

// What the program listed with `--show commands`.
struct Listing
{
    struct Item
    {
        bool enabled = false;
        bool checked = false;
    };
    QList<QString> menuOrder; // menu paths as listed
    QHash<QString, Item> menus; // "File/Close Window"
    QList<QString> contextOrder; // "photo-grid|Rating/None"
    QHash<QString, Item> contexts;
    QHash<QString, QRect> titles;
    QHash<QString, QRect> buttons;
    QHash<QString, bool> buttonEnabled;
    QHash<QString, QRect> cells;
    struct Bar
    {
        QString text;
        QString button;
        QRect place;
    };
    QList<Bar> bars; // as they opened
    // After the listing, the program reports whether the places may still move by themselves (a bar that shows
    // or is on its way), and each place again when it has moved.
    bool ended = false;
    bool settled = true;
    int unsettled = 0; // how many times the program has reported that it has not settled
    QHash<QString, QRect> newest; // "cell photo-grid", "button previewButton": where the listing's place is now
    QHash<QString, int> shown; // how many photos a grid shows now ("photo-grid")
    // How far the main window has moved since the listing: the newest places are taken back to the listing's
    // window, as every place is clicked where the listing had it plus that move.
    std::function<QPoint()> windowMoved;

    QRect buttonPlace(const QString &name) const
    {
        return newest.value(QStringLiteral("button ") + name, buttons.value(name));
    }
    QRect cellPlace(const QString &name) const
    {
        return newest.value(QStringLiteral("cell ") + name, cells.value(name));
    }

    void read(const QString &line)
    {
        const QStringList f = line.split(u'\t');
        const auto rect = [](const QString &text) {
            const QStringList n = text.split(u' ');
            return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
        };
        if (ended && (f.value(0) == QLatin1String("button") || f.value(0) == QLatin1String("cell")) && f.size() >= 3)
            newest.insert(f[0] + u' ' + f[1], rect(f[2]).translated(windowMoved ? -windowMoved() : QPoint()));
        else if (f.value(0) == QLatin1String("shown") && f.size() == 3)
            shown.insert(f[1], f[2].toInt());
        else if (f.value(0) == QLatin1String("settled") && f.size() == 2) {
            settled = f[1] == QLatin1String("1");
            unsettled += settled ? 0 : 1;
        } else if (f.value(0) == QLatin1String("end"))
            ended = true;
        else if (f.value(0) == QLatin1String("title") && f.size() == 3)
            titles.insert(f[1], rect(f[2]));
        else if (f.value(0) == QLatin1String("menu") && f.size() == 5) {
            menuOrder << f[1];
            menus.insert(f[1], {f[3] == QLatin1String("1"), f[4] == QLatin1String("1")});
        } else if (f.value(0) == QLatin1String("context") && f.size() == 5) {
            const QString key = f[1] + u'|' + f[2];
            contextOrder << key;
            contexts.insert(key, {f[3] == QLatin1String("1"), f[4] == QLatin1String("1")});
        } else if (f.value(0) == QLatin1String("button") && f.size() == 4) {
            buttons.insert(f[1], rect(f[2]));
            buttonEnabled.insert(f[1], f[3] == QLatin1String("1"));
        } else if (f.value(0) == QLatin1String("cell") && f.size() == 3)
            cells.insert(f[1], rect(f[2]));
        else if (f.value(0) == QLatin1String("bar") && f.size() == 4)
            bars.append({f[1], f[2], rect(f[3])});
    }
};

// The keys that reach an item in a list of items (paths below one menu): Down to each enabled item before it
// and to it; a submenu opens with Right, which makes its first item current.
QStringList arrowKeys(const QList<QString> &order, const std::function<bool(const QString &)> &enabled,
                      const QString &prefix, const QString &path, bool firstIsCurrent)
{
    const QString rest = path.mid(prefix.size());
    const QString child = rest.section(u'/', 0, 0);
    QStringList children;
    for (const QString &item : order)
        if (item.startsWith(prefix)) {
            const QString name = item.mid(prefix.size()).section(u'/', 0, 0);
            if (!children.contains(name))
                children << name;
        }
    QStringList keys;
    int steps = firstIsCurrent ? 0 : 1;
    for (const QString &name : children) {
        if (name == child)
            break;
        const bool submenu = !order.contains(prefix + name);
        if (submenu || enabled(prefix + name))
            ++steps;
    }
    for (int i = 0; i < steps; ++i)
        keys << QStringLiteral("Down");
    if (rest.contains(u'/')) {
        keys << QStringLiteral("Right");
        keys << arrowKeys(order, enabled, prefix + child + u'/', path, true);
    }
    return keys;
}

QPoint middle(const QRect &rect)
{
    return rect.center();
}

// Whether a pixel of two pictures differs clearly (not by the rounding of a redraw).
bool pixelDiffers(QRgb p, QRgb q)
{
    return std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) >= 48;
}

// How many pixels of two pictures of the main window differ clearly, outside the places left out (where a menu
// showed, a clicked button) and the pixels that move by themselves (`moving`, one bit a pixel, may be empty); a
// window that changed its size differs everywhere.
int differingPixels(const QImage &a, const QImage &b, const QList<QRect> &leftOut, const QBitArray &moving = {})
{
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return a.width() * a.height() + 1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (!pixelDiffers(p[x], q[x]) || (!moving.isEmpty() && moving.testBit(y * a.width() + x)))
                continue;
            const QPoint at(x, y);
            if (std::none_of(leftOut.cbegin(), leftOut.cend(), [&](const QRect &r) { return r.contains(at); }))
                ++differing;
        }
    }
    return differing;
}

// Marks in `moving` the pixels that differ between two pictures of one size.
void markMoving(const QImage &a, const QImage &b, QBitArray &moving)
{
    if (a.isNull() || a.size() != b.size())
        return;
    if (moving.size() != a.width() * a.height())
        moving = QBitArray(a.width() * a.height());
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (pixelDiffers(p[x], q[x]))
                moving.setBit(y * a.width() + x);
    }
}

// Fewer differing pixels than this are a caret's blink, a hover or an animation's frame the settling did not see,
// not a command's work; two pictures that differ in fewer than CaretBlink pixels are alike.
constexpr int ScreenChange = 1500, CaretBlink = 30;

// Every thread's stack of a running process, as gdb prints it (empty without gdb).
QString stacksOf(qint64 pid)
{
    const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    if (gdb.isEmpty())
        return {};
    QProcess debugger;
    debugger.setProcessChannelMode(QProcess::MergedChannels);
    debugger.start(gdb,
                   {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"), QStringLiteral("-ex"),
                    QStringLiteral("thread apply all bt 30")});
    debugger.waitForFinished(60000);
    return QString::fromLocal8Bit(debugger.readAll());
}

} // namespace

class CensusTest : public e2e::EndToEndTest
{
protected:
    // The library the census table describes (CensusTable.cpp).
    void writeCensusLibrary(bool lastTwoInTrash)
    {
        ASSERT_NO_FATAL_FAILURE(importColourLibrary({QColor(200, 60, 60), QColor(60, 160, 80), QColor(60, 80, 200)}));
        // What the import panel is given: a folder of two pictures beside the library.
        const QString imported = root + QStringLiteral("/home/Pictures/Imported");
        QDir().mkpath(imported);
        for (const QColor &colour : {QColor(220, 200, 40), QColor(40, 200, 220)}) {
            QImage picture(320, 240, QImage::Format_RGB32);
            picture.fill(colour);
            ASSERT_TRUE(picture.save(imported + u'/' + colour.name().mid(1) + QStringLiteral(".jpg"), "JPEG"));
        }
        double firstPhoto = 0;
        ASSERT_NO_FATAL_FAILURE(changeLibrary([&](ObjectManager &library) {
            QList<PhotoPtr> photos = library.photos().allObjects();
            std::sort(photos.begin(), photos.end(),
                      [](const PhotoPtr &a, const PhotoPtr &b) { return a->objectId() < b->objectId(); });
            firstPhoto = photos.first()->objectId();
        }));
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(QStringLiteral(KXLIBRARY_PROGRAM),
                   {QStringLiteral("faces"), package, QString::number(firstPhoto, 'f', 0),
                    QStringLiteral("0.1,0.2,0.25,0.3"), QStringLiteral("0.4,0.6,0.2,0.3"),
                    QStringLiteral("0.6,0.2,0.25,0.3")});
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0);
        QVariantList dial(9, qint64(-1));
        ASSERT_NO_FATAL_FAILURE(changeLibrary([&](ObjectManager &library) {
            // Not in the order of their names, so that arranging them by name shows.
            const TagPtr old = Tag::create();
            old->setName(QStringLiteral("Old"));
            library.addTagToLibrary(old);
            const TagPtr bea = Tag::create();
            bea->setName(QStringLiteral("Bea"));
            library.addTagToLibrary(bea);
            const TagPtr anna = Tag::create();
            anna->setName(QStringLiteral("Anna"));
            anna->setPerson(true);
            library.addTagToLibrary(anna);
            QList<PhotoPtr> photos = library.photos().allObjects();
            std::sort(photos.begin(), photos.end(),
                      [](const PhotoPtr &a, const PhotoPtr &b) { return a->objectId() < b->objectId(); });
            library.addTagToPhoto(anna, photos[1]);
            QList<BoxPtr> boxes = photos[0]->boxes().allObjects();
            ASSERT_EQ(boxes.size(), 3);
            std::sort(boxes.begin(), boxes.end(),
                      [](const BoxPtr &a, const BoxPtr &b) { return a->faceScaleRect().x() < b->faceScaleRect().x(); });
            library.addBoxToTag(boxes[0], anna);
            // Taken a day apart: the grid, sorted by date, shows them in the order of their identifiers.
            for (int i = 0; i < 3; ++i) {
                // In the trash's run, the photos in the trash have two stars, which a rating of None takes off.
                photos[i]->setRating(i == 0 ? 1 : (lastTwoInTrash ? 2 : 0));
                photos[i]->setDate(QDateTime(QDate(2020, 5, 1 + i), QTime(12, 0)));
                // Looked at already: no detection runs while the census presses its keys.
                photos[i]->setFaceDetected(true);
            }
            // The trash's run starts with photos alone in the trash, so that it empties.
            if (!lastTwoInTrash)
                library.moveTagToTrash(old);
            if (lastTwoInTrash) {
                // Old shows the first photo alone when the tag grid's View Photos puts it into the search.
                library.addTagToPhoto(old, photos[0]);
                library.movePhotoToTrash(photos[1]);
                library.movePhotoToTrash(photos[2]);
            }
            dial[0] = qint64(anna->tagId());
            dial[1] = qint64(old->tagId());
        }));
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setObject(dial, QStringLiteral("SD_TagIds"));
        // A new tag is named on its sheet, and an untagging can be undone from its bar.
        settings.setBool(true, QStringLiteral("KXPrefNewTagPromptCheckBox"));
        settings.setBool(true, QStringLiteral("KXPrefUndoAlertsCheckBox"));
        ASSERT_TRUE(settings.synchronize());
    }

    QVariant storedDefault(const QString &key) const
    {
        return platform::UserDefaults(root + QStringLiteral("/config/Corvane/Corvane.plist")).objectForKey(key);
    }

    static bool waitUpTo(int milliseconds, const std::function<bool()> &done)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done()) {
            if (elapsed.elapsed() > milliseconds)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    void runGroup(const char *name);

    // Library checks run after the program has quit, by their name in the table.
    void checkLibrary(const QStringList &checks);
};

void CensusTest::runGroup(const char *name)
{
    const auto keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and Xvfb (scripts/setup installs them)";

    const census::Group *group = nullptr;
    for (const census::Group &g : groups())
        if (qstrcmp(g.name, name) == 0)
            group = &g;
    ASSERT_TRUE(group);
    ASSERT_NO_FATAL_FAILURE(writeCensusLibrary(group->lastTwoPhotosInTrash));

    QProcess program;
    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM),
                  {QStringLiteral("--show"), QStringLiteral("commands:") + QLatin1String(group->view)});
    ASSERT_TRUE(program.waitForStarted());
    Listing listing;
    QByteArray pending;
    bool ended = false;
    QElapsedTimer reading;
    reading.start();
    while (!ended && reading.elapsed() < 60000 && program.state() == QProcess::Running) {
        program.waitForReadyRead(200);
        pending += program.readAllStandardOutput();
        while (pending.contains('\n')) {
            const qsizetype at = pending.indexOf('\n');
            const QString line = QString::fromUtf8(pending.left(at));
            pending.remove(0, at + 1);
            ended = ended || line == QLatin1String("end");
            listing.read(line);
        }
    }
    ASSERT_TRUE(ended) << "the program listed no commands";
    // What the program reports later (the alert bars that open), read while waiting for it.
    const auto readReports = [&] {
        program.waitForReadyRead(20);
        pending += program.readAllStandardOutput();
        while (pending.contains('\n')) {
            const qsizetype at = pending.indexOf('\n');
            listing.read(QString::fromUtf8(pending.left(at)));
            pending.remove(0, at + 1);
        }
    };
    const QString mainWindow = keyboard->findWindow(QStringLiteral("^Corvane$"));
    ASSERT_FALSE(mainWindow.isEmpty());
    const auto send = [&](const QStringList &arguments) { return keyboard->send(arguments); };
    const auto keys = [&](const QStringList &names) {
        send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
        for (const QString &key : names)
            send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key});
    };
    // Where the main window is now: a full-screen show or browser may leave it elsewhere, and the places the
    // program listed move with it.
    const auto origin = [&] {
        QPoint at;
        for (const QString &line :
             send({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), mainWindow}).split(u'\n')) {
            if (line.startsWith(QLatin1String("X=")))
                at.setX(line.mid(2).toInt());
            else if (line.startsWith(QLatin1String("Y=")))
                at.setY(line.mid(2).toInt());
        }
        return at;
    };
    // The main window's picture as the screen shows it now, and where the screen shows the window.
    const auto windowPlace = [&](const QString &window) {
        QRect place;
        for (const QString &line :
             send({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}).split(u'\n')) {
            if (line.startsWith(QLatin1String("X=")))
                place.moveLeft(line.mid(2).toInt());
            else if (line.startsWith(QLatin1String("Y=")))
                place.moveTop(line.mid(2).toInt());
            else if (line.startsWith(QLatin1String("WIDTH=")))
                place.setWidth(line.mid(6).toInt());
            else if (line.startsWith(QLatin1String("HEIGHT=")))
                place.setHeight(line.mid(7).toInt());
        }
        return place;
    };
    const auto windowPicture = [&] { return grabScreen().copy(windowPlace(mainWindow)); };
    // The main window's picture once it has settled: what earlier presses started (a picture loading, a status
    // line, a bar) has shown, and pictures in a row are alike but for what moves by itself (the face mode's pulse,
    // the preview pane's show), which `moving` marks and the comparisons leave out. A window that keeps changing is
    // taken as it is after a while.
    QBitArray moving;
    const auto settledPicture = [&] {
        moving.clear();
        QImage last = windowPicture();
        int alike = 0, grabs = 0;
        waitUpTo(EffectWaitMs, [&] {
            readReports();
            const QImage now = windowPicture();
            alike = differingPixels(now, last, {}, moving) < CaretBlink ? alike + 1 : 0;
            markMoving(now, last, moving);
            last = now;
            return ++grabs >= 6 && alike >= 3 && listing.settled;
        });
        return last;
    };
    const QPoint listedOrigin = origin();
    listing.windowMoved = [&] { return origin() - listedOrigin; };
    const auto click = [&](const QPoint &at, int button) {
        const QPoint moved = at + (origin() - listedOrigin);
        keyboard->movePointer(moved.x(), moved.y());
        send({QStringLiteral("click"), QString::number(button)});
    };
    const auto windows = [&] { return keyboard->visibleWindowsOf(program.processId()); };
    // The open menus (the windows besides `withoutMenu`) as the screen shows them, one picture beside the other.
    const auto menusPicture = [&](const QStringList &withoutMenu) {
        const QImage screen = grabScreen();
        QList<QImage> parts;
        for (const QString &shown : windows())
            if (!withoutMenu.contains(shown))
                parts << screen.copy(windowPlace(shown));
        int width = 0, height = 0;
        for (const QImage &part : parts) {
            width += part.width();
            height = std::max(height, part.height());
        }
        QImage picture(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
        picture.fill(Qt::black);
        QPainter painter(&picture);
        int x = 0;
        for (const QImage &part : parts) {
            painter.drawImage(x, 0, part);
            x += part.width();
        }
        return picture;
    };
    // Keys inside an open menu, each once the menu shows the one before it: Down has moved the highlight, Right has
    // opened the submenu. An arrow sent sooner, on a busy machine, may reach the menu before it draws what the one
    // before did, or the window under it before the menu has the keyboard, and another item is chosen.
    const auto menuKeys = [&](const QStringList &names, const QStringList &withoutMenu) {
        for (const QString &key : names) {
            const QStringList shownBefore = windows();
            const QImage before = menusPicture(withoutMenu);
            send({QStringLiteral("key"), key});
            if (key == QLatin1String("Right"))
                waitUpTo(EffectWaitMs, [&] {
                    for (const QString &shown : windows())
                        if (!shownBefore.contains(shown))
                            return true;
                    return false;
                });
            else if (key == QLatin1String("Down"))
                waitUpTo(EffectWaitMs,
                         [&] { return differingPixels(menusPicture(withoutMenu), before, {}) >= CaretBlink; });
        }
    };
    // A click at a place waits until nothing moves the places by itself any more: a bar that opens or closes
    // moves the views under it, so that a click at a place read before lands elsewhere.
    const auto settle = [&] {
        EXPECT_TRUE(waitUpTo(60000, [&] {
            readReports();
            return listing.settled;
        })) << "the program did not settle: a bar stayed, or a worker went on";
    };
    // The keys for a menu wait until it shows, drawn and still: sent before, on a busy machine, the first arrows
    // are lost and another item is chosen.
    const auto menuShown = [&](const QStringList &withoutMenu) {
        waitUpTo(EffectWaitMs, [&] {
            for (const QString &shown : windows())
                if (!withoutMenu.contains(shown))
                    return true;
            return false;
        });
        QImage last = menusPicture(withoutMenu);
        int alike = 0;
        waitUpTo(EffectWaitMs, [&] {
            const QImage now = menusPicture(withoutMenu);
            alike = differingPixels(now, last, {}) < CaretBlink ? alike + 1 : 0;
            last = now;
            return alike >= 2;
        });
    };

    // Once a window has closed, the main window takes clicks again: a right click on the run's grid opens its
    // menu, which Escape closes.
    const auto reachesGrid = [&](const QString &closedWith) {
        const QString cell = QLatin1String(group->reach);
        ASSERT_TRUE(listing.cells.contains(cell)) << "no cell " << qPrintable(cell);
        const QStringList withoutMenu = windows();
        const auto menuOpen = [&] {
            for (const QString &shown : windows())
                if (!withoutMenu.contains(shown))
                    return true;
            return false;
        };
        // A window that fades out (a slideshow) may still hold the pointer for a moment after it has gone from
        // the screen, as a user sees: the click does nothing, and they click again.
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            click(middle(listing.cellPlace(cell)), 3);
            opened = waitUpTo(EffectWaitMs / 3, menuOpen);
        }
        EXPECT_TRUE(opened) << "a right click on " << qPrintable(cell) << " opened no menu after a window closed with "
                            << qPrintable(closedWith);
        // The keyboard may still be on its way back from the closed window (with no window manager nothing gives
        // it back at once): a user whose Escape went nowhere presses it again, and we hand the menu the keyboard.
        bool menuClosed = false;
        for (int attempt = 0; attempt < 3 && !menuClosed; ++attempt) {
            if (attempt > 0)
                for (const QString &shown : windows())
                    if (!withoutMenu.contains(shown))
                        send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), shown});
            send({QStringLiteral("key"), QStringLiteral("Escape")});
            menuClosed = waitUpTo(EffectWaitMs / 2, [&] { return !menuOpen(); });
        }
        EXPECT_TRUE(menuClosed) << "Escape did not close the menu";
        if (group->letGo) {
            const QRect first = listing.cellPlace(cell);
            click(QPoint(first.center().x(), first.bottom() + first.height()), 1);
        }
    };

    // Every command the program lists is in the table.
    QSet<QString> tabled;
    for (const Entry &entry : entries())
        tabled.insert(QString::number(int(entry.kind)) + u'#' + QString::fromUtf8(entry.where));
    for (const QString &path : listing.menuOrder) {
        EXPECT_TRUE(tabled.contains(QString::number(int(Kind::Menu)) + u'#' + path))
            << "the menu bar's \"" << qPrintable(path) << "\" is not in the census table";
    }
    for (const QString &path : listing.contextOrder) {
        EXPECT_TRUE(tabled.contains(QString::number(int(Kind::Context)) + u'#' + path))
            << "the context menu item \"" << qPrintable(path) << "\" is not in the census table";
    }
    // The buttons of the view this run starts on, tabled in any run that starts there.
    QSet<QString> sameView;
    for (const census::Group &g : groups())
        if (qstrcmp(g.view, group->view) == 0)
            sameView.insert(QLatin1String(g.name));
    QSet<QString> groupButtons;
    for (const Entry &entry : entries())
        if (entry.kind == Kind::Button && sameView.contains(QLatin1String(entry.group)))
            groupButtons.insert(QString::fromUtf8(entry.where));
    for (auto it = listing.buttons.constBegin(); it != listing.buttons.constEnd(); ++it) {
        EXPECT_TRUE(groupButtons.contains(it.key()))
            << "the button " << qPrintable(it.key()) << " shows in this view but is not in its census";
    }

    QStringList libraryChecks;
    int checked = 0;
    for (const Entry &entry : entries()) {
        if (qstrcmp(entry.group, name) != 0)
            continue;
        const QString where = QString::fromUtf8(entry.where);
        SCOPED_TRACE(qPrintable(where));
        ++checked;
        const auto listed = [&]() -> std::optional<bool> {
            if (entry.kind == Kind::Menu && listing.menus.contains(where))
                return listing.menus.value(where).enabled;
            if (entry.kind == Kind::Context && listing.contexts.contains(where))
                return listing.contexts.value(where).enabled;
            if (entry.kind == Kind::Button && listing.buttons.contains(where))
                return listing.buttonEnabled.value(where);
            return std::nullopt;
        };
        const std::optional<bool> enabled = listed();
        if (entry.kind != Kind::Key && entry.effect != Effect::Hidden) {
            EXPECT_TRUE(enabled.has_value()) << "the program does not list it";
        }
        switch (entry.effect) {
        case Effect::Disabled:
            EXPECT_EQ(enabled, std::optional<bool>(false)) << "should be disabled: " << entry.note;
            continue;
        case Effect::Hidden:
            EXPECT_FALSE(listing.buttons.contains(where)) << "should not show: " << entry.note;
            continue;
        case Effect::Listed:
            EXPECT_TRUE(entry.note && *entry.note) << "an entry that is not pressed says why";
            continue;
        default:
            break;
        }
        if (entry.before)
            keys(QString::fromUtf8(entry.before).split(u' ', Qt::SkipEmptyParts));
        // The windows before the press, which a window the press opens is told from.
        const QStringList before
            = entry.effect == Effect::Window || entry.effect == Effect::Panel || entry.effect == Effect::Sheet
            ? windows()
            : QStringList();
        readReports();
        const qsizetype barsBefore = listing.bars.size();
        const int unsettledBefore = listing.unsettled;
        // The main window before the press, for an entry whose work shows in it. A context click selects what it
        // is made on: the picture is taken once its menu shows, and the menus' places are left out.
        QImage pictureBefore;
        QList<QRect> leftOut;
        const bool screenChecked = entry.effect == Effect::Screen;
        if (screenChecked) {
            // Away from the window, so that no control shows the pointer over it; a clicked button's own look (its
            // press, the pointer over it) is no work of its command.
            keyboard->movePointer(0, 0);
            send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
            if (entry.how == Press::Click)
                leftOut << listing.buttonPlace(where)
                               .translated(origin() - listedOrigin - windowPlace(mainWindow).topLeft())
                               .adjusted(-4, -4, 4, 4);
            pictureBefore = settledPicture();
        }
        const auto noteMenus = [&](const QStringList &withoutMenu) {
            const QRect window = windowPlace(mainWindow);
            for (const QString &shown : windows())
                if (!withoutMenu.contains(shown))
                    leftOut << windowPlace(shown).translated(-window.topLeft());
        };
        switch (entry.how) {
        case Press::None:
            break;
        case Press::Keys:
            keys(QString::fromUtf8(entry.press).split(u' ', Qt::SkipEmptyParts));
            break;
        case Press::MenuClick: {
            const QString title = where.section(u'/', 0, 0);
            ASSERT_TRUE(listing.titles.contains(title)) << "no menu " << qPrintable(title);
            // The arrows are counted over the items the listing found enabled, as they are once the program has
            // settled: while an import or its face detection still runs, some are off and another item is chosen.
            settle();
            send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
            const QStringList withoutMenu = windows();
            click(middle(listing.titles.value(title)), 1);
            menuShown(withoutMenu);
            const QStringList path = arrowKeys(
                listing.menuOrder, [&](const QString &item) { return listing.menus.value(item).enabled; }, title + u'/',
                where, false);
            menuKeys(path + QStringList {QStringLiteral("Return")}, withoutMenu);
            break;
        }
        case Press::Click: {
            ASSERT_TRUE(listing.buttons.contains(where));
            settle();
            send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
            // A switch of two halves is clicked on the half that `press` names.
            const QRect frame = listing.buttonPlace(where);
            QPoint at = middle(frame);
            if (qstrcmp(entry.press, "left") == 0)
                at.setX(frame.left() + frame.width() / 4);
            else if (qstrcmp(entry.press, "right") == 0)
                at.setX(frame.left() + frame.width() * 3 / 4);
            click(at, 1);
            break;
        }
        case Press::ContextClick: {
            const QString menu = where.section(u'|', 0, 0);
            const QString grid = QString::fromUtf8(entry.press);
            ASSERT_TRUE(listing.cells.contains(grid)) << "no cell in " << qPrintable(grid);
            settle();
            send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
            const QStringList withoutMenu = windows();
            click(middle(listing.cellPlace(grid)), 3);
            menuShown(withoutMenu);
            // The items that are disabled for the clicked cell (named in `value`) are passed over by the arrow keys.
            const QStringList disabled
                = QString::fromUtf8(entry.value ? entry.value : "").split(u'|', Qt::SkipEmptyParts);
            const QStringList path = arrowKeys(
                listing.contextOrder, [&](const QString &item) { return !disabled.contains(item.section(u'|', 1)); },
                menu + u'|', where, false);
            if (screenChecked) {
                noteMenus(withoutMenu);
                pictureBefore = windowPicture();
            }
            menuKeys(path, withoutMenu);
            if (screenChecked)
                noteMenus(withoutMenu);
            menuKeys({QStringLiteral("Return")}, withoutMenu);
            break;
        }
        case Press::DoubleClick: {
            ASSERT_TRUE(listing.cells.contains(QString::fromUtf8(entry.press))) << "no cell in " << entry.press;
            settle();
            send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
            const QPoint at = middle(listing.cellPlace(QString::fromUtf8(entry.press))) + (origin() - listedOrigin);
            keyboard->movePointer(at.x(), at.y());
            send({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
            break;
        }
        case Press::Drag: {
            const QString from = QString::fromUtf8(entry.press).section(u'>', 0, 0);
            const QString to = QString::fromUtf8(entry.press).section(u'>', 1);
            ASSERT_TRUE(listing.cells.contains(from) && listing.cells.contains(to)) << "no cells " << entry.press;
            settle();
            send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
            const QPoint start = middle(listing.cellPlace(from)) + (origin() - listedOrigin);
            const QPoint end = middle(listing.cellPlace(to)) + (origin() - listedOrigin);
            keyboard->movePointer(start.x(), start.y());
            send({QStringLiteral("mousedown"), QStringLiteral("1")});
            // In steps, as a hand moves, and once more over the target before letting go.
            for (int step = 1; step <= 12; ++step) {
                const QPoint at = start + (end - start) * step / 12;
                keyboard->movePointer(at.x(), at.y());
                QThread::msleep(40);
            }
            keyboard->movePointer(end.x() + 2, end.y());
            keyboard->movePointer(end.x(), end.y());
            send({QStringLiteral("mouseup"), QStringLiteral("1")});
            break;
        }
        case Press::BarClick: {
            ASSERT_FALSE(listing.bars.isEmpty()) << "no bar opened to click";
            // At once, in one go: the bar goes by itself a few seconds after it opened.
            const QPoint at = middle(listing.bars.last().place);
            send({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                  QStringLiteral("click"), QStringLiteral("1")});
            break;
        }
        }
        const QString argument = QString::fromUtf8(entry.argument ? entry.argument : "");
        const QString value = QString::fromUtf8(entry.value ? entry.value : "");
        switch (entry.effect) {
        case Effect::View:
            EXPECT_TRUE(
                waitUpTo(EffectWaitMs,
                         [&] { return storedDefault(QStringLiteral("KXCurrentActiveView")).toString() == argument; }))
                << "the view did not become " << qPrintable(argument) << " (" << entry.note << ")";
            break;
        case Effect::Window: {
            QString opened;
            const bool came = waitUpTo(EffectWaitMs, [&] {
                for (const QString &shown : windows())
                    if (!before.contains(shown)
                        && (argument.isEmpty()
                            || QRegularExpression(argument)
                                   .match(send({QStringLiteral("getwindowname"), shown}))
                                   .hasMatch()))
                        opened = shown;
                return !opened.isEmpty();
            });
            EXPECT_TRUE(came) << "no window opened (" << entry.note << ")";
            if (came) {
                // A window that fades in may take the keyboard only once it has come: the keys are pressed
                // again while it stays open.
                const auto press = [&] {
                    // A window that takes the keyboard itself (the full-screen browser behind its backdrops) is
                    // left to do so; any other is given it.
                    const bool tookKeyboard = waitUpTo(3000, [&] {
                        const QString focused = send({QStringLiteral("getwindowfocus")});
                        return !before.contains(focused) && windows().contains(focused);
                    });
                    if (!tookKeyboard)
                        send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), opened});
                    for (const QString &key : value.split(u' ', Qt::SkipEmptyParts))
                        send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key});
                };
                bool closed = false;
                for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
                    press();
                    closed = waitUpTo(EffectWaitMs / 2, [&] { return !windows().contains(opened); });
                }
                EXPECT_TRUE(closed) << "its window did not close with " << qPrintable(value);
                // The window's companions (the full-screen browser's bar, strip and backdrops) fade out after
                // it: until they have gone, a right click may land on one, and one still fading counts as new.
                if (closed)
                    waitUpTo(EffectWaitMs, [&] {
                        for (const QString &shown : windows())
                            if (!before.contains(shown))
                                return false;
                        return true;
                    });
                if (closed)
                    reachesGrid(value);
            }
            break;
        }
        case Effect::Panel: {
            // Chosen as a person does: the path typed into the panel that took the keyboard, and Return.
            const QString panel = keyboard->newWindowWithKeyboard(program.processId(), before);
            EXPECT_FALSE(panel.isEmpty()) << "no panel took the keyboard (" << entry.note << ")";
            if (panel.isEmpty())
                break;
            send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), value});
            send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
            EXPECT_TRUE(waitUpTo(EffectWaitMs, [&] { return !windows().contains(panel); }))
                << "the panel did not close with Return";
            libraryChecks << argument;
            break;
        }
        case Effect::Sheet: {
            // Completed as a person does: the name typed into the sheet that took the keyboard, and Return.
            const QString sheet = keyboard->newWindowWithKeyboard(program.processId(), before);
            EXPECT_FALSE(sheet.isEmpty()) << "no sheet took the keyboard (" << entry.note << ")";
            if (sheet.isEmpty())
                break;
            send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), value});
            send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
            const bool closed = waitUpTo(EffectWaitMs, [&] { return !windows().contains(sheet); });
            EXPECT_TRUE(closed) << "the sheet did not close with Return";
            libraryChecks << argument;
            if (closed)
                reachesGrid(QStringLiteral("Return"));
            break;
        }
        case Effect::Default:
            EXPECT_TRUE(waitUpTo(EffectWaitMs, [&] { return storedDefault(argument).toString() == value; }))
                << qPrintable(argument) << " is " << qPrintable(storedDefault(argument).toString()) << ", not "
                << qPrintable(value) << " (" << entry.note << ")";
            break;
        case Effect::Shown: {
            // "GRID=N": the grid comes to show N photos.
            const QString grid = argument.section(u'=', 0, 0);
            const int wanted = argument.section(u'=', 1).toInt();
            EXPECT_TRUE(waitUpTo(EffectWaitMs,
                                 [&] {
                                     readReports();
                                     return listing.shown.value(grid, -1) == wanted;
                                 }))
                << qPrintable(grid) << " shows " << listing.shown.value(grid, -1) << " photos, not " << wanted << " ("
                << entry.note << ")";
            break;
        }
        case Effect::Worker:
            EXPECT_TRUE(waitUpTo(EffectWaitMs,
                                 [&] {
                                     readReports();
                                     return listing.unsettled > unsettledBefore && listing.settled;
                                 }))
                << "no worker started and ended (" << entry.note << ")";
            break;
        case Effect::Bar:
            EXPECT_TRUE(waitUpTo(EffectWaitMs,
                                 [&] {
                                     readReports();
                                     return listing.bars.size() > barsBefore && listing.bars.last().text == argument;
                                 }))
                << "no bar \"" << qPrintable(argument) << "\" opened (" << entry.note << ")";
            break;
        case Effect::Library:
            libraryChecks << argument;
            // The program's own turns run the command before the next key.
            QThread::msleep(300);
            break;
        case Effect::Screen: {
            // The change has to stay: two pictures in a row differ from the one before the press, once the
            // program has no bar or worker on its way.
            int changed = 0;
            int inARow = 0;
            const bool came = waitUpTo(EffectWaitMs, [&] {
                readReports();
                changed = differingPixels(windowPicture(), pictureBefore, leftOut, moving);
                inARow = changed >= ScreenChange ? inARow + 1 : 0;
                return inARow >= 2 && listing.settled;
            });
            EXPECT_TRUE(came) << "the main window did not change (" << changed << " pixels differ): " << entry.note;
            if (!argument.isEmpty())
                libraryChecks << argument;
            break;
        }
        default:
            break;
        }
        // What the screen showed after each press, kept for whoever looks into a failure.
        if (qEnvironmentVariableIsSet("CORVANE_KEEP_SCREENSHOTS"))
            grabScreen(
                qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS")
                + QStringLiteral("/census-%1-%2.png").arg(QLatin1String(name)).arg(checked, 3, 10, QLatin1Char('0')));
    }
    EXPECT_GT(checked, 0);
    keys({QStringLiteral("ctrl+q")});
    // The quit hides every window first, then stops the workers and saves: how long each part took tells a slow
    // quit from one that hangs, and a program that has not ended shows where it stands.
    QElapsedTimer quitting;
    quitting.start();
    waitUpTo(60000, [&] { return program.state() == QProcess::NotRunning || windows().isEmpty(); });
    const qint64 hiddenAfter = quitting.elapsed();
    const bool quit = program.waitForFinished(int(std::max<qint64>(60000 - hiddenAfter, 1000)));
    if (!quit)
        std::fprintf(stderr, "%s\n", qPrintable(stacksOf(program.processId())));
    ASSERT_TRUE(quit) << "the program had not quit after " << quitting.elapsed() << " ms (its windows went after "
                      << hiddenAfter << " ms)";
    std::fprintf(stderr, "census %s: windows gone %lld ms after the quit, program ended after %lld ms\n", name,
                 hiddenAfter, quitting.elapsed());
    EXPECT_EQ(program.exitCode(), 0);
    checkLibrary(libraryChecks);
}

void CensusTest::checkLibrary(const QStringList &checks)
{
    if (checks.isEmpty())
        return;
    LibraryFolders::setLibraryDir(package);
    ObjectManager::resetSharedManager();
    QString error;
    ASSERT_EQ(LibraryArchive::load(package, &error), LibraryArchive::LoadResult::Loaded) << qPrintable(error);
    ObjectManager &library = ObjectManager::sharedManager();
    QList<PhotoPtr> photos = library.photos().allObjects();
    for (const RecordPtr &record : library.trash())
        if (const PhotoPtr photo = std::dynamic_pointer_cast<Photo>(record))
            photos.append(photo);
    std::sort(photos.begin(), photos.end(),
              [](const PhotoPtr &a, const PhotoPtr &b) { return a->objectId() < b->objectId(); });
    const auto tagNamed = [&](const QString &tagName) -> TagPtr {
        for (const TagPtr &tag : library.tags())
            if (tag->name() == tagName)
                return tag;
        return nullptr;
    };
    for (const QString &check : checks) {
        SCOPED_TRACE(qPrintable(check));
        const QString what = check.section(u':', 0, 0);
        const QString argument = check.section(u':', 1);
        if (what == QLatin1String("trashed")) {
            int trashed = 0;
            for (const RecordPtr &record : library.trash())
                trashed += std::dynamic_pointer_cast<Photo>(record) ? 1 : 0;
            EXPECT_EQ(trashed, argument.toInt());
        } else if (what == QLatin1String("photos"))
            EXPECT_EQ(library.photos().count(), argument.toInt());
        else if (what == QLatin1String("rating")) {
            // "rating:N=R": photo N (from 1, by identifier) has rating R.
            const int n = argument.section(u'=', 0, 0).toInt();
            ASSERT_GE(photos.size(), n);
            EXPECT_EQ(photos[n - 1]->rating(), argument.section(u'=', 1).toInt());
        } else if (what == QLatin1String("rotation")) {
            const int n = argument.section(u'=', 0, 0).toInt();
            ASSERT_GE(photos.size(), n);
            EXPECT_EQ(photos[n - 1]->rotation(), argument.section(u'=', 1).toInt());
        } else if (what == QLatin1String("rated") || what == QLatin1String("turned")) {
            // "rated:R=N": N photos have rating R; "turned:T=N": N photos have rotation code T.
            const int wanted = argument.section(u'=', 0, 0).toInt();
            int count = 0;
            for (const PhotoPtr &photo : photos)
                count += (what == QLatin1String("rated") ? photo->rating() : photo->rotation()) == wanted ? 1 : 0;
            EXPECT_EQ(count, argument.section(u'=', 1).toInt());
        } else if (what == QLatin1String("order")) {
            QStringList names;
            for (const TagPtr &tag : library.tags())
                names << tag->name();
            EXPECT_EQ(names.join(u','), argument);
        } else if (what == QLatin1String("kept")) {
            // Photos in the library, in the trash or not.
            EXPECT_EQ(photos.size(), argument.toInt());
        } else if (what == QLatin1String("faces")) {
            EXPECT_EQ(library.boxes().count(), argument.toInt());
        } else if (what == QLatin1String("faceson")) {
            // "faceson:N=K": photo N has K faces.
            const int n = argument.section(u'=', 0, 0).toInt();
            ASSERT_GE(photos.size(), n);
            EXPECT_EQ(photos[n - 1]->boxes().count(), argument.section(u'=', 1).toInt());
        } else if (what == QLatin1String("named")) {
            // "named:TAG=N": N faces carry the tag.
            const TagPtr tag = tagNamed(argument.section(u'=', 0, 0));
            ASSERT_TRUE(tag);
            EXPECT_EQ(tag->boxes().count(), argument.section(u'=', 1).toInt());
        } else if (what == QLatin1String("untagged")) {
            int untagged = 0;
            for (const PhotoPtr &photo : photos)
                untagged += photo->tags().isEmpty() ? 1 : 0;
            EXPECT_EQ(untagged, argument.toInt());
        } else if (what == QLatin1String("tags")) {
            EXPECT_EQ(library.tags().size(), argument.toInt());
        } else if (what == QLatin1String("tagged")) {
            // "tagged:TAG=N": N photos carry the tag itself (not through a face).
            const TagPtr tag = tagNamed(argument.section(u'=', 0, 0));
            ASSERT_TRUE(tag);
            int tagged = 0;
            for (const PhotoPtr &photo : photos)
                tagged += photo->tags().containsObject(tag) ? 1 : 0;
            EXPECT_EQ(tagged, argument.section(u'=', 1).toInt());
        } else if (what == QLatin1String("contact")) {
            // "contact:NAME": the address book holds a card of that name.
            bool found = false;
            const QDir cards(root + QStringLiteral("/data/contacts"));
            for (const QString &file : cards.entryList({QStringLiteral("*.vcf")}, QDir::Files)) {
                QFile card(cards.filePath(file));
                const QRegularExpression name(QStringLiteral("^FN:") + QRegularExpression::escape(argument) + u'$',
                                              QRegularExpression::MultilineOption);
                if (card.open(QIODevice::ReadOnly)
                    && name.match(QString::fromUtf8(card.readAll()).remove(u'\r')).hasMatch())
                    found = true;
            }
            EXPECT_TRUE(found) << "no card " << qPrintable(argument) << " in " << qPrintable(cards.path());
        } else {
            ADD_FAILURE() << "no such library check";
        }
    }
    ObjectManager::resetSharedManager();
    LibraryFolders::setLibraryDir(QString());
}

} // namespace censustest

using censustest::CensusTest;

TEST_F(CensusTest, PhotoGrid)
{
    runGroup("photos");
}

TEST_F(CensusTest, PhotoGridSelection)
{
    runGroup("selection");
}

TEST_F(CensusTest, FaceGrid)
{
    runGroup("faces");
}

TEST_F(CensusTest, SinglePhoto)
{
    runGroup("photo");
}

TEST_F(CensusTest, Tagger)
{
    runGroup("tagger");
}

TEST_F(CensusTest, Trash)
{
    runGroup("trash");
}

// Every entry of the table belongs to a run, and says why it is not pressed when it is not.
TEST(CensusTable, EveryEntryHasARunAndEveryUnpressedEntryAReason)
{
    QSet<QString> names;
    for (const census::Group &group : groups())
        names.insert(QLatin1String(group.name));
    for (const Entry &entry : entries()) {
        SCOPED_TRACE(entry.where);
        EXPECT_TRUE(names.contains(QLatin1String(entry.group)));
        if (entry.effect == Effect::Listed || entry.effect == Effect::Hidden) {
            EXPECT_TRUE(entry.note && *entry.note);
        }
        EXPECT_EQ(entry.how == Press::None,
                  entry.effect == Effect::Listed || entry.effect == Effect::Disabled || entry.effect == Effect::Hidden);
    }
}
