// smart_demo OUTDIR: builds a library of 40 dated photos, names faces in them as a user would, lets the
// smart-slideshow manager queue its sets, and writes what came of it: "smart_slideshows.txt" (the queued
// sets and their photos), "SlideshowManager.data" (written and read back), "playlist.png" and
// "playlist_empty.png" (the preview pane's playlist) and "title_card.png" and "title_card_small.png".
#include "ToolUsage.h"

#include <KXSlideshowPlaylistTableView.h>
#include <PreviewController.h>
#include <SlideshowManager.h>
#include <SlideshowTitlePhoto.h>

#include <Box.h>
#include <LibraryFolders.h>
#include <ObjectManager.h>

#include <ScrollView.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextStream>

#include <cstdio>

namespace {

// Writes a plain coloured picture to disk first, then makes the library photo from that path.
// Everything about the photo follows from its index, so each run builds the same photos.
PhotoPtr addPhoto(const QString &pictures, int index)
{
    const QString path = QStringLiteral("%1/photo%2.jpg").arg(pictures).arg(index, 2, 10, QChar(u'0'));
    QImage picture(320, 240, QImage::Format_RGB32);
    // Steps the hue by 37 degrees and wraps at 360, so index 10 gives 10. As 37 and 360 share no
    // factor, the 40 photos all get different hues.
    picture.fill(QColor::fromHsv((index * 37) % 360, 120, 200));
    picture.save(path);
    PhotoPtr photo = Photo::createWithPath(path);
    photo->setCaption(QFileInfo(path).baseName());
    // Nine days apart: index 39 falls 351 days after 1 January, on 17 December, so all the photos
    // lie within 2008.
    photo->setDate(QDateTime(QDate(2008, 1, 1).addDays(index * 9), QTime(10, 0)));
    photo->setRating(index % 4);
    ObjectManager::sharedManager().addPhotoToLibrary(photo);
    return photo;
}

// Names a face on each photo with the tag, making the tag on the first one.
TagPtr nameFaces(const QString &name, const QList<PhotoPtr> &photos, TagPtr tag = nullptr)
{
    ObjectManager &library = ObjectManager::sharedManager();
    for (const PhotoPtr &photo : photos) {
        // Shifts the rectangle by 0.05 for each box already on the photo: the first starts at 0.1,
        // a second at 0.15, so two people never get the same one.
        BoxPtr box = Box::createWithFaceScaleRect(QRectF(0.1 + 0.05 * photo->boxes().count(), 0.2, 0.1, 0.1), photo);
        library.addBoxToPhoto(box, photo);
        // The first box goes in as the tag is made, and the tag is named before the library gets
        // it. Only later boxes pass through addBoxToTag, so twelve photos make eleven such calls.
        if (!tag) {
            tag = Tag::createWithBoxes({box});
            tag->setName(name);
            library.addTagToLibrary(tag);
        } else {
            library.addBoxToTag(box, tag);
        }
    }
    return tag;
}

// Reads whichever manager is the shared one at the time of the call, so it serves both for the
// live queue and for the one loaded from the archive.
void listSets(QTextStream &out, const QString &title)
{
    const SlideshowManager &smart = SlideshowManager::sharedManager();
    out << "== " << title << "\n";
    out << "templates:";
    for (const auto &t : smart.templates())
        out << " \"" << t->name() << "\" (" << t->tags().size() << " tags, " << t->photoSets().size() << " sets)";
    out << "\nqueued sets (newest first): " << smart.photoSetQueue().size() << "\n";
    for (const auto &set : smart.photoSetQueue()) {
        out << "  " << set->name() << "  [" << set->photos().size() << " photos, template "
            << (set->slideshowTemplate() ? set->slideshowTemplate()->name() : QStringLiteral("none")) << "]\n   ";
        // A title card sits in the set's photo list like any other photo, so only its dynamic type
        // tells it apart.
        for (const PhotoPtr &photo : set->photos())
            out << ' '
                << (std::dynamic_pointer_cast<SlideshowTitlePhoto>(photo) ? QStringLiteral("<title card>")
                                                                          : photo->caption());
        out << "\n";
    }
}

// Grabbing paints the widget into a pixmap without its having to be shown on screen.
bool savePng(QWidget &widget, const QString &path)
{
    return widget.grab().toImage().save(path);
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before QApplication, so a usage request is answered without a display. A negative
    // result means carry on.
    if (const int answered = answerUsage(argc, argv, "smart_demo OUTDIR"); answered >= 0)
        return answered;
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: smart_demo OUTDIR\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString pictures = out + QStringLiteral("/pictures");
    QDir().mkpath(pictures);
    // Clears the library left by an earlier run. The pictures folder stays, and its files are
    // overwritten under the same names.
    QDir(out + QStringLiteral("/library")).removeRecursively();
    QDir().mkpath(out + QStringLiteral("/library"));
    LibraryFolders::setLibraryDir(out + QStringLiteral("/library"));
    for (const QString &folder : {LibraryFolders::originalDir(), LibraryFolders::thumbDir(), LibraryFolders::iconDir()})
        QDir().mkpath(folder);
    ObjectManager::sharedManager().setArchiveVersion(ARCHIVE_VERSION_2);
    SlideshowManager::registerCodableClasses();
    // Installed before any photo or face is added, so the manager is in place for the namings
    // below.
    SlideshowHooks::install(&SlideshowManager::sharedManager());

    PreviewController pane(403);
    pane.awakeFromNib();

    QList<PhotoPtr> photos;
    for (int i = 0; i < 40; ++i)
        photos.append(addPhoto(pictures, i));
    // Anna is in most photos; Ben and Chloe in fewer, sometimes with her. Eleven namings of Anna after
    // the first make the manager run its templates on the next turn of the main loop.
    const TagPtr anna = nameFaces(QStringLiteral("Anna"), photos.mid(0, 12));
    nameFaces(QStringLiteral("Anna"), photos.mid(12, 8), anna);
    // Ben's photos, 5 to 18, all lie within Anna's 0 to 19. Chloe's, 25 to 34, overlap with
    // neither, and the other ten photos have no face.
    nameFaces(QStringLiteral("Ben"), photos.mid(5, 14));
    nameFaces(QStringLiteral("Chloe"), photos.mid(25, 10));
    // The program never enters exec(), so this call gives the manager's postponed work its turn
    // before the queue is listed.
    QCoreApplication::processEvents();

    QFile listing(out + QStringLiteral("/smart_slideshows.txt"));
    if (!listing.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return 1;
    QTextStream text(&listing);
    listSets(text, QStringLiteral("after the namings"));

    const QString archive = out + u'/' + SlideshowManager::ArchiveFileName;
    QString error;
    // Must come before the reset below, which drops the queue being saved.
    if (!SlideshowManager::sharedManager().saveToFile(archive, &error)) {
        std::fprintf(stderr, "saving failed: %s\n", qPrintable(error));
        return 1;
    }
    pane.playlistTableView()->selectRow(0);
    pane.playlistView()->setFrame(QRectF(0, 0, 403, 250));
    savePng(*pane.playlistView(), out + QStringLiteral("/playlist.png"));

    // Starts again with a fresh manager, so the second listing can come only from the archive. The
    // hooks were given the old manager's address and have to be installed again.
    SlideshowManager::resetSharedManager();
    SlideshowHooks::install(&SlideshowManager::sharedManager());
    // Grabbed before loadFromFile fills the queue, or the playlist would not be empty. The size
    // matches the frame set for the full playlist.
    KXSlideshowPlaylistTableView empty(QRectF(0, 0, 403, 250));
    savePng(empty, out + QStringLiteral("/playlist_empty.png"));
    if (!SlideshowManager::sharedManager().loadFromFile(archive, &error)) {
        std::fprintf(stderr, "reading failed: %s\n", qPrintable(error));
        return 1;
    }
    listSets(text, QStringLiteral("read back from ") + SlideshowManager::ArchiveFileName);

    // Takes the first photo of the next queued set as the card. With no set to take, a card is
    // made on the spot, so both pictures are still written.
    const auto queued = SlideshowManager::sharedManager().nextPhotoSetFromQueue();
    const PhotoPtr card = queued ? queued->photos().value(0) : SlideshowTitlePhoto::createWithName(QString());
    card->image().toQImage().save(out + QStringLiteral("/title_card.png"));
    card->thumb().toQImage().save(out + QStringLiteral("/title_card_small.png"));
    // The stream buffers its text; this passes it on before the message says the output is
    // written.
    text.flush();
    std::printf("wrote %s\n", qPrintable(out));
    // Takes the manager out of the hooks before the pane and the empty playlist are destroyed on
    // return.
    SlideshowHooks::install(nullptr);
    return 0;
}
