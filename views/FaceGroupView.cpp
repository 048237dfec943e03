/*
 * Shows the face grid in two forms: the plain list of faces, or one cell for each group of faces
 * that look like one person. The incoming list is kept in m_waiting in both forms. When grouped,
 * regroup() hands it to a pool thread, groupsComputed() takes the result back on the main thread,
 * and showGroups() turns the groups into cells and fills m_facesOfShown. Selecting, dragging and
 * captions go through facesOfCell(), so a cell acts for its whole group. m_generation ties a
 * result to its request, so one that comes after the mode changed is dropped.
 */
#include "FaceGroupView.h"

#include "GridItemsChange.h"

#include <Badger.h>
#include <DragService.h>
#include <GraphicsContext.h>
#include <MainThread.h>
#include <ObjectManager.h>
#include <Pasteboard.h>
#include <UserDefaults.h>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include <cmath>

FaceGroupView::FaceGroupView(const QRectF &frame)
    : BoxView(frame)
    , m_noFacesImage(emptyImage())
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    // The observer is in place before the first read. A change reported twice does no harm, as
    // setGrouped() returns at once when the value is the one it has.
    m_groupedToken = defaults.observe(GroupedKey, [this](const auto &) {
        setGrouped(platform::UserDefaults::standardUserDefaults().boolForKey(GroupedKey));
    });
    setGrouped(defaults.boolForKey(GroupedKey));
}

FaceGroupView::~FaceGroupView()
{
    // A computation may still be running on the pool here. Its QPointer is tested back on the main
    // thread, so the result is then simply dropped.
    platform::Clock::current().cancel(m_regroupTimer);
}

QString FaceGroupView::captionForGroup(qsizetype faces)
{
    return tr("Unnamed person, %1 faces").arg(faces);
}

// Empty when not grouped, which drawStatus() takes as nothing to draw. m_computed stays true while
// groups are gathered again, so the last result remains readable instead of the text falling back
// to "Gathering". With 3 cells and 5 undescribed faces it gives the people sentence followed by "5
// faces are still being described."
QString FaceGroupView::groupingStatus() const
{
    if (!m_grouped)
        return QString();
    QString text;
    if (!m_computed)
        text = tr("Gathering the unnamed faces by person...");
    else if (photoCount() == 0)
        text = tr("No two unnamed faces look like one person.");
    else if (photoCount() == 1)
        text = tr("1 unnamed person with more than one face.");
    else
        text = tr("%1 unnamed people with more than one face.").arg(photoCount());
    if (m_computed && m_undescribed == 1)
        text += u' ' + tr("1 face is still being described.");
    else if (m_computed && m_undescribed > 1)
        text += u' ' + tr("%1 faces are still being described.").arg(m_undescribed);
    return text;
}

QList<BoxPtr> FaceGroupView::facesOfCell(qsizetype index) const
{
    const BoxPtr shown = std::dynamic_pointer_cast<Box>(itemAtIndex(index));
    if (!shown)
        return {};
    if (!m_grouped)
        return {shown};
    // A cell without an entry in the table counts as a group of its one shown face.
    return m_facesOfShown.value(shown->boxId(), {shown});
}

// --- The list

void FaceGroupView::setGrouped(bool grouped)
{
    if (grouped == m_grouped)
        return;
    // Set before anything else, because regroup(), topPadding() and the selection code all read
    // it. The selection goes next, since an index means a different face in each form of the list.
    m_grouped = grouped;
    objectManager().clearSelectedBoxes();
    MUPhotoView::selectNone();
    if (m_grouped) {
        // An empty list of groups says why in words above it, not with the picture of a grid without faces.
        setEmptyImage({});
        m_computed = false;
        m_groups.clear();
        showGroups();
        regroup();
    } else {
        platform::Clock::current().cancel(m_regroupTimer);
        m_regroupTimer = 0;
        ++m_generation; // a computation under way is not shown
        // groupsComputed() returns early for an outdated generation and so never resets this flag.
        // Left true, it would make the next regroup() wait for a result that is not coming.
        m_computing = false;
        m_facesOfShown.clear();
        setEmptyImage(m_noFacesImage);
        BoxView::setPhotosArray(m_waiting);
    }
    updateGridAndFrame();
    setNeedsDisplay(true);
}

void FaceGroupView::setPhotosArray(const Items &items)
{
    m_waiting = items;
    if (!m_grouped) {
        BoxView::setPhotosArray(items);
        return;
    }
    // The groups already known are shown at once, cut down to the new list, and are replaced when
    // the new computation ends.
    showGroups();
    regroup();
}

// Returns false, with m_waiting untouched, when the renaming can't be followed as a change to the
// list. Faces that leave need no new computation when grouped, because showGroups() passes over
// ids that are no longer waiting.
bool FaceGroupView::followRenamedBoxes(const QList<BoxPtr> &boxes)
{
    if (!m_grouped) {
        if (!BoxView::followRenamedBoxes(boxes))
            return false;
        m_waiting = photosArray();
        return true;
    }
    const auto change = waitingFacesChange(m_waiting, boxes);
    if (!change)
        return false;
    GridItemsChange::Items waiting(m_waiting.begin(), m_waiting.end());
    change->applyTo(waiting);
    m_waiting = waiting;
    // Faces that come back (an undo) find their group again; one that belongs to none is gathered anew.
    bool known = true;
    for (const auto &[index, item] : change->inserted) {
        const double id = std::static_pointer_cast<Box>(item)->boxId();
        // The binary search relies on the ids within each group being in ascending order.
        known = known && std::any_of(m_groups.begin(), m_groups.end(), [&](const std::vector<double> &group) {
                    return std::binary_search(group.begin(), group.end(), id);
                });
    }
    showGroups();
    if (!known)
        regroup();
    return true;
}

// At most one current computation runs at a time. A call made meanwhile only sets m_computeAgain,
// so several calls in a row lead to a single further run, which then reads the newest m_waiting.
void FaceGroupView::regroup()
{
    if (!m_grouped)
        return;
    // This run takes the place of the scheduled one, so a direct call doesn't leave a second
    // gathering behind it.
    platform::Clock::current().cancel(m_regroupTimer);
    m_regroupTimer = 0;
    if (m_computing) {
        m_computeAgain = true;
        return;
    }
    std::vector<FaceDescriptorStore::Face> faces;
    faces.reserve(std::size_t(m_waiting.size()));
    for (const RecordPtr &item : m_waiting)
        if (const auto face = FaceDescriptorStore::faceOf(std::dynamic_pointer_cast<Box>(item)))
            faces.push_back(*face);
    m_computing = true;
    m_computeAgain = false;
    const quint64 generation = ++m_generation;
    QPointer<FaceGroupView> self(this);
    // The job owns its list of faces and doesn't touch the view. Members change only in
    // groupsComputed(), back on the main thread.
    QThreadPool::globalInstance()->start([self, faces = std::move(faces), generation]() mutable {
        UnnamedFaceGroups::Result result = UnnamedFaceGroups::compute(faces, FaceDescriptorStore::shared());
        platform::MainThread::performAsync([self, result = std::move(result), generation]() mutable {
            if (self)
                self->groupsComputed(std::move(result), generation);
        });
    });
}

void FaceGroupView::groupsComputed(UnnamedFaceGroups::Result result, quint64 generation)
{
    // If request 4 is under way when grouping is turned off, the counter goes to 5. Result 4 is
    // then ignored even if grouping has been turned on again since.
    if (generation != m_generation || !m_grouped)
        return;
    // Must be false before the regroup() below, which would otherwise only note the wish and start
    // nothing.
    m_computing = false;
    m_computed = true;
    m_groups = std::move(result.groups);
    m_undescribed = result.undescribed;
    showGroups();
    // A run asked for meanwhile goes first and needs no timer, as it brings its own count of
    // undescribed faces. Otherwise the timer repeats the gathering until that count is zero.
    if (m_computeAgain) {
        regroup();
    } else if (m_undescribed > 0) {
        QPointer<FaceGroupView> self(this);
        m_regroupTimer = platform::Clock::current().schedule(RegroupSeconds, [self] {
            if (!self)
                return;
            // The timer has fired, and groupingUnderWay() reads a nonzero id as a gathering still
            // to come.
            self->m_regroupTimer = 0;
            self->regroup();
        });
    }
    setNeedsDisplay(true);
}

// Builds the cells from m_groups without changing it, so a group that shrank is whole again once
// its faces return. A group of three with two of them named has one face left and gets no cell;
// undo one naming and the cell is back.
void FaceGroupView::showGroups()
{
    QHash<double, BoxPtr> waiting;
    waiting.reserve(m_waiting.size());
    for (const RecordPtr &item : m_waiting)
        if (const BoxPtr box = std::dynamic_pointer_cast<Box>(item))
            waiting.insert(box->boxId(), box);
    QList<RecordPtr> cells;
    m_facesOfShown.clear();
    for (const std::vector<double> &group : m_groups) {
        QList<BoxPtr> faces;
        for (double id : group)
            if (const BoxPtr box = waiting.value(id))
                faces.append(box);
        if (faces.size() < 2)
            continue;
        cells.append(faces.first());
        m_facesOfShown.insert(faces.first()->boxId(), faces);
    }
    // The base method is named on purpose: this class's own override would store the cells as the
    // waiting faces and start another computation.
    BoxView::setPhotosArray(Items(cells));
    setNeedsDisplay(true);
}

// --- Selection: a cell stands for every face of its group

void FaceGroupView::setSelectionIndexes(const IndexSet &indexes)
{
    BoxView::setSelectionIndexes(indexes);
    selectFacesOfSelectedCells();
}

void FaceGroupView::selectAll()
{
    BoxView::selectAll();
    selectFacesOfSelectedCells();
}

void FaceGroupView::performMove(GridSelection::Move move)
{
    BoxView::performMove(move);
    selectFacesOfSelectedCells();
}

void FaceGroupView::selectFacesOfSelectedCells()
{
    if (!m_grouped || m_selecting)
        return;
    // Should selecting in the library lead back into this method, the inner call returns at once
    // instead of clearing a selection that is half made.
    m_selecting = true;
    QList<BoxPtr> faces;
    for (qsizetype index : selectionIndexes())
        faces += facesOfCell(index);
    ObjectManager &library = objectManager();
    if (library.selectedBoxes() != faces) {
        library.clearSelectedBoxes();
        library.selectBoxes(faces);
    }
    m_selecting = false;
}

// --- A group dragged onto a person in the tag list

void FaceGroupView::mouseDraggedTo(const QPointF &point)
{
    m_mouseCurrentPoint = point;
    const QPointF moved = point - m_mouseDownPoint;
    // A drag begins once the pointer is 5 or more away along either axis: (4, 4) is still a click,
    // (5, 0) is a drag. Clearing m_potentialDragDrop below keeps one press from starting a second
    // drag.
    if (!m_grouped || !m_potentialDragDrop || (std::abs(moved.x()) < 5 && std::abs(moved.y()) < 5))
        return;
    const QList<BoxPtr> faces = objectManager().selectedBoxes();
    const qsizetype index = gridIndexForPoint(m_mouseDownPoint);
    if (faces.isEmpty() || index < 0 || index >= photoCount())
        return;
    m_potentialDragDrop = false;
    const QRectF cell = photoRectForIndex(index);
    const int side = int(std::clamp(cell.width(), 32.0, 96.0));
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, side, side), side * 0.08, side * 0.08);
        p.setClipPath(clip);
        const BoxPtr shown = std::dynamic_pointer_cast<Box>(itemAtIndex(index));
        const platform::Image face = shown ? cachedFullQualityThumbForBoxId(qint64(shown->boxId())) : platform::Image();
        if (face)
            p.drawImage(QRectF(0, 0, side, side), face.toQImage());
        else
            p.fillRect(QRectF(0, 0, side, side), QColor(128, 128, 128));
        p.end();
    }
    platform::Image badged = platform::Image::fromQImage(picture);
    // The badge counts faces, not cells: two selected cells of 12 and 3 faces show 15, and the
    // pasteboard carries those same 15 faces.
    Badger::addBadgeToImage(badged, QString::number(faces.size()));
    auto pasteboard = std::make_shared<platform::Pasteboard>();
    pasteboard->declareTypes({platform::Pasteboard::boxType});
    pasteboard->setPropertyList(objectIdsOf(faces), platform::Pasteboard::boxType);
    platform::DragService::shared().dragImage(badged.toQImage(), QPointF(point.x() - side / 2.0, point.y() + side / 2.0),
                                              QSizeF(), pasteboard, this, true);
}

// --- Drawing

void FaceGroupView::drawRect(const QRectF &dirtyRect)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (m_grouped && context && photoCount() == 0 && backgroundColor().isValid()) {
        context->setFillColor(backgroundColor());
        context->fillRect(visibleRect());
    }
    BoxView::drawRect(dirtyRect);
    if (!m_grouped || !context)
        return;
    const GridGeometry::IndexRange range = photoIndexRangeForRect(dirtyRect);
    for (qsizetype i = range.location; i <= range.location + range.length && i < photoCount(); ++i)
        drawCaption(photoRectForIndex(i), facesOfCell(i).size());
    drawStatus();
}

void FaceGroupView::drawCaption(const QRectF &cell, qsizetype faces)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setBold(true);
    // A cell 100 wide gives 9 pixels; narrow cells stop at 8 and wide ones at 15. The 6 taken off
    // the width below matches the 3 left free on each side when the text is drawn.
    font.setPixelSize(std::clamp(int(cell.width() * 0.095), 8, 15));
    const QFontMetricsF metrics(font);
    const QStringList lines = {metrics.elidedText(tr("Unnamed person,"), Qt::ElideRight, cell.width() - 6),
                               metrics.elidedText(tr("%1 faces").arg(faces), Qt::ElideRight, cell.width() - 6)};
    const double band = metrics.height() * 2 + 6;
    const QRectF strip(cell.x(), cell.bottom() - band, cell.width(), band);
    context->drawCustom(strip, [&](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        const double radius = cell.width() * 0.0666667 + 2.0;
        // Clipping to the whole cell, not the strip, rounds only the strip's lower corners.
        clip.addRoundedRect(cell, radius, radius);
        p.setClipPath(clip);
        p.fillRect(strip, QColor(0, 0, 0, 150));
        p.setFont(font);
        p.setPen(QColor(255, 255, 255, 235));
        p.drawText(strip.adjusted(3, 3, -3, -3), Qt::AlignHCenter | Qt::AlignVCenter, lines.join(u'\n'));
    });
}

void FaceGroupView::drawStatus()
{
    const QString text = groupingStatus();
    const QRectF visible = visibleRect();
    // Uses the base padding, since this class's own already includes StatusHeight. With a base of
    // 20 the line runs from 12 to 38 and the padding ends at 46. It is fixed in height, so it
    // scrolls away with the grid, but follows the visible part sideways.
    const QRectF line(visible.x() + 12, BoxView::topPadding() - 8, visible.width() - 24, StatusHeight);
    if (text.isEmpty() || !line.intersects(visible))
        return;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(13);
    platform::GraphicsContext::currentContext()->drawCustom(line, [&](QPainter &p) {
        p.setFont(font);
        p.setPen(QColor(225, 225, 225));
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, text);
    });
}
