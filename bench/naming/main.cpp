// Naming faces on a library of 100,000 photos, 300,000 face boxes and 2,000 tags (a tag for every 50 photos: a
// million photos have 20,000), with the real face grid and tag grid offscreen: 50 faces picked up in the face
// grid are named by a click on a tag, then the naming is undone. Each is timed from the click (or the undo) to
// the face grid and the tag grid drawn anew, with the parts: the library's change, listing the faces still
// waiting for a name, and the two repaints. As in the main window the face grid is in front (so a naming
// leaves no face picked up for the next round) and both grids scroll through the toolkit's clip view. Also the popup's
// suggestions for one typed letter among the tags. The change is followed both ways: by listing every waiting face
// again, as the program once did, and by moving only the faces whose name changed. As in a real library, the faces that
// can come into view (the first 3,000 waiting faces and every tag's picture) have face pictures on disk and small
// stored pictures; with --no-pictures no face has either, and every cell draws the picture-loading mark. Face pictures
// are read off the main thread: the first frame shows the small stored pictures of faces not yet read, and "pictures
// in" is the time until the last face picture it waited for is drawn. With --kept-snapshot the library keeps its
// photos' and boxes' fields for the next save's snapshot, as the program's does once it has opened a library: the first
// write of each record after that snapshot gives the record a copy of its own.
//   bench_naming [--photos N] [--no-pictures] [--kept-snapshot]
#include <BoxView.h>
#include <GridsShell.h>
#include <KXClipView.h>
#include <KXScrollView.h>
#include <KXTextTaggingView.h>
#include <LibraryChangeJournal.h>
#include <LibraryFolders.h>
#include <ObjectManager.h>
#include <PhotoSearch.h>
#include <PhotoSearchIndex.h>
#include <PictureServices.h>
#include <SearchSort.h>
#include <TagView.h>
#include <TagViewDelegate.h>
#include <UserDefaults.h>
#include <ViewsShellHooks.h>
#include <Window.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

struct BenchPictures : PictureServices
{
    bool isValidFileOrAlias(const QString &) const override { return true; }
};

// The face grid in front, as the main window shows it while faces are named: the tag grid's controller asks
// for the view in front to clear the named faces' selection after a naming.
struct BenchShell : NoViewsShellHooks, GridsShell
{
    platform::View *current = nullptr;
    platform::View *currentView() const override { return current; }
    platform::View *frontView() const override { return current; }
    bool isFaceGrid() const override { return true; }
};

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    file.open(QIODevice::ReadOnly);
    return file.readAll().split(' ').value(0).toDouble();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QApplication app(argc, argv);
    int photoCount = 100000;
    bool withPictures = true;
    bool keptSnapshot = false;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--photos") && i + 1 < args.size())
            photoCount = args[++i].toInt();
        else if (args[i] == QLatin1String("--no-pictures"))
            withPictures = false;
        else if (args[i] == QLatin1String("--kept-snapshot"))
            keptSnapshot = true;
    }
    // As many people as a library of that size holds: 2,000 at 100,000 photos, 20,000 at a million.
    const int tagCount = std::max(20, photoCount / 50);
    const int facesWithPictures = 3000;

    QTemporaryDir folder;
    LibraryFolders::setLibraryDir(folder.path());
    platform::UserDefaults::setStandardDomain(QStringLiteral("CorvaneNamingBench"));
    platform::UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("KXPrefSoundCheckBox"));
    platform::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("KXCurrentShowTagDetails"));
    BenchPictures pictures;
    PictureServices::install(&pictures);
    BenchShell shell;
    ViewsShellHooks::install(&shell);
    ObjectManager &library = ObjectManager::sharedManager();

    // The library: three faces per photo; the first faces named across the tags, the rest waiting.
    QElapsedTimer timer;
    timer.start();
    library.setSilentMode(true);
    QList<TagPtr> tags;
    for (int t = 0; t < tagCount; ++t) {
        TagPtr tag = Tag::createWithBoxes({});
        tag->setName(QStringLiteral("%1 Person %2").arg(QChar(u'A' + t % 26)).arg(t));
        library.addTagToLibrary(tag);
        tags.append(tag);
    }
    int named = 0;
    for (int i = 0; i < photoCount; ++i) {
        PhotoPtr photo = Photo::createWithPath(folder.path() + QStringLiteral("/p%1.jpg").arg(i));
        photo->setAspectRatio(1.5f);
        library.addPhotoToLibrary(photo);
        photo->imageExists();
        for (int b = 0; b < 3; ++b) {
            BoxPtr box = Box::createWithFaceScaleRect(QRectF(0.1 + 0.3 * b, 0.2, 0.2, 0.2), photo);
            library.addBoxToPhoto(box, photo);
            if (i % 3 == 0)
                library.addBoxToTag(box, tags[named++ % tagCount]);
        }
    }
    library.setSilentMode(false);
    library.undoManager().removeAllActions();
    if (keptSnapshot)
        library.prepareArchiveSnapshot();
    int pictured = 0;
    if (withPictures) {
        // Face pictures of 240 pixels (faces are cut at up to 360), each a little different, and their small
        // stored pictures: for the faces that can come into view and for every tag's picture.
        QDir().mkpath(LibraryFolders::iconDir());
        auto writeFace = [&](const BoxPtr &box) {
            QImage face(240, 240, QImage::Format_RGB32);
            QPainter painter(&face);
            QLinearGradient gradient(0, 0, 240, 240);
            gradient.setColorAt(0, QColor::fromHsv(int(box->boxId()) % 360, 120, 220));
            gradient.setColorAt(1, QColor::fromHsv(int(box->boxId() * 7) % 360, 200, 90));
            painter.fillRect(face.rect(), gradient);
            painter.setBrush(QColor(230, 190, 160));
            painter.drawEllipse(QRectF(60, 40, 120, 160));
            painter.end();
            face.save(box->imagePath(), "JPG", 75);
            library.prepareFastBoxGridThumbnailForBox(box);
            ++pictured;
        };
        for (const TagPtr &tag : tags)
            if (const BoxPtr box = tag->pictureBox())
                writeFace(box);
        int waiting = 0;
        for (const BoxPtr &box : library.boxes())
            if (BoxView::isWaitingForName(box) && waiting++ < facesWithPictures)
                writeFace(box);
    }
    std::printf("library: %d photos, %lld boxes, %d tags (%d named faces, %d face pictures), made in %.1f s\n",
                photoCount, qlonglong(library.boxes().count()), tagCount, named, pictured, timer.elapsed() / 1000.0);

    platform::Window window(QRectF(0, 0, 1440, 900));
    auto *faceScroll = new KXScrollView(QRectF(0, 0, 900, 900));
    auto *faces = new BoxView(QRectF(0, 0, 885, 900));
    auto *tagScroll = new KXScrollView(QRectF(900, 0, 540, 900));
    auto *tagGrid = new TagView(QRectF(0, 0, 525, 900));
    // The grids scroll through the toolkit's clip view, as in the main window.
    for (KXScrollView *scroll : {faceScroll, tagScroll}) {
        scroll->setContentView(new KXClipView(scroll->contentView()->frame()));
        window.contentView()->addSubview(scroll);
    }
    faces->placeInScrollView(faceScroll);
    faces->setPhotoSize(120);
    tagGrid->placeInScrollView(tagScroll);
    TagViewDelegate controller(tagGrid, shell);
    faces->setTagViewDelegate(&controller);
    shell.current = faces;
    window.orderFront();

    // The list the program made before it followed single changes: every waiting face of the library.
    auto listWaitingFaces = [&] {
        MUPhotoView::Items waiting;
        for (const BoxPtr &box : library.boxes())
            if (BoxView::isWaitingForName(box))
                waiting.append(box);
        return waiting;
    };
    MUPhotoView::Items tagItems;
    for (const TagPtr &tag : tags)
        tagItems.append(tag);
    tagGrid->setPhotosArray(tagItems);
    faces->setPhotosArray(listWaitingFaces());
    LibraryChangeJournal journal(library);
    journal.clear();
    // The photo grid searching by three people meanwhile: a naming changes whom the photos show, so the grid's
    // list is arranged anew (the photo grid itself is not drawn here).
    PhotoSearchIndex searchIndex;
    const auto peopleFilter = SearchSort::photoFilter(tags.mid(0, 3), false, QString(), true);
    const auto byDate = SearchSort::sortDescriptors(QStringLiteral("Date"), QStringLiteral("Ascending"));
    MUPhotoView::Items searched;
    searchIndex.update(library.photos());
    searched = PhotoSearch::arrange(searchIndex, peopleFilter, byDate);

    // The window paints what was marked for redrawing, as on the next frame.
    auto paint = [&] {
        QElapsedTimer t;
        t.start();
        QCoreApplication::processEvents();
        return t.nsecsElapsed() / 1e6;
    };
    // Until the face pictures that the grids drew stand-ins for are read and drawn.
    auto picturesIn = [&] {
        while (faces->picturesOnTheirWay() || tagGrid->picturesOnTheirWay())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    };
    paint();
    picturesIn();

    struct Timings
    {
        QList<double> total, change, list, draw, settled, search;
    };
    // After a change of the library: either every waiting face listed again and both grids redrawn whole (how
    // the program used to follow a change), or only the faces whose name changed moved and their tags redrawn.
    auto follow = [&](bool incremental, Timings &timings, const QElapsedTimer &since) {
        timings.change.append(since.nsecsElapsed() / 1e6);
        QElapsedTimer part;
        part.start();
        if (incremental) {
            faces->followRenamedBoxes(journal.renamedBoxes());
            const QList<TagPtr> retagged = journal.retaggedTags();
            tagGrid->setNeedsDisplayForItems({retagged.cbegin(), retagged.cend()});
        } else {
            faces->setPhotosArray(listWaitingFaces());
            tagGrid->redrawVisibleRect();
        }
        journal.clear();
        timings.list.append(part.nsecsElapsed() / 1e6);
        timings.draw.append(paint());
        timings.total.append(since.nsecsElapsed() / 1e6);
        picturesIn();
        timings.settled.append(since.nsecsElapsed() / 1e6);
        // The photo grid's search, timed on its own: listing everything again made the people's lists again
        // too; following the changes moves only the named photos in them.
        part.restart();
        if (!incremental)
            PhotoSearchIndex::tagsChanged();
        searchIndex.update(library.photos());
        searched = PhotoSearch::arrange(searchIndex, peopleFilter, byDate);
        timings.search.append(part.nsecsElapsed() / 1e6);
    };

    Timings clicks[2], undos[2];
    for (int round = 0; round < 20; ++round) {
        const bool incremental = round % 2 == 1;
        // 50 faces picked up in the face grid.
        QList<BoxPtr> picked;
        for (qsizetype i = 0; i < 50; ++i)
            picked.append(std::static_pointer_cast<Box>(faces->itemAtIndex(i + round * 50)));
        library.selectBoxes(picked);
        const QPointF onTag = tagGrid->photoRectForIndex(round).center();
        tagGrid->updateHover(onTag, false);
        paint();

        QElapsedTimer all;
        all.start();
        library.undoManager().beginUndoGrouping();
        tagGrid->mouseDownAt(onTag, 0, 1);
        tagGrid->mouseUpAt(onTag, 0);
        library.undoManager().endUndoGrouping();
        follow(incremental, clicks[incremental], all);
        if (!picked.first()->isTagged() || picked.first()->tag() != tags[round])
            std::printf("the click did not name the faces\n");
        if (faces->photosArray().contains(picked.first()))
            std::printf("the named faces are still listed\n");
        if (!library.selectedBoxes().isEmpty())
            std::printf("the named faces are still selected\n");

        all.restart();
        library.undoManager().undo();
        follow(incremental, undos[incremental], all);
        if (picked.first()->isTagged() || !faces->photosArray().contains(picked.first()))
            std::printf("undo left the faces named\n");
    }
    if (faces->photosArray() != listWaitingFaces())
        std::printf("the face grid lists other faces than the library's waiting ones\n");
    for (int incremental : {0, 1}) {
        std::printf("%s\n",
                    incremental ? "following the faces whose name changed:" : "listing every waiting face again:");
        for (const auto &[what, t] :
             {std::pair {"click on a tag", &clicks[incremental]}, {"undo", &undos[incremental]}})
            std::printf("  %s to both grids drawn: %.2f ms median (library change %.2f, grid lists %.2f, drawing "
                        "%.2f); pictures in: %.2f ms median, %.2f ms at most\n",
                        what, median(t->total), median(t->change), median(t->list), median(t->draw), median(t->settled),
                        *std::max_element(t->settled.cbegin(), t->settled.cend()));
        std::printf("  then the photo grid's search by three people (%lld photos): %.2f ms median after a click, %.2f "
                    "ms after an undo\n",
                    qlonglong(searched.size()), median(clicks[incremental].search), median(undos[incremental].search));
    }

    KXTextTaggingView popup;
    QList<double> suggestions;
    for (QChar letter : QStringLiteral("ABCDEFGHIJ")) {
        popup.setTypingText(QString());
        QElapsedTimer t;
        t.start();
        popup.setTypingText(QString(letter));
        suggestions.append(t.nsecsElapsed() / 1e6);
    }
    std::printf("popup suggestions for one letter among %d tags: %.3f ms median\n", tagCount, median(suggestions));
    std::printf("load average %.2f\n", loadAverage());
    ViewsShellHooks::install(nullptr);
    return 0;
}
