/*
 * Lays out, draws and navigates a row of photo or face cells and keeps the paired single-photo
 * view in step with the selected one. Clicks, next and previous steps, page moves and most list
 * changes end in setFsIndexWithAnimation, which stores the index, moves the strip's frame and then
 * calls showSelectedObject, at once or after a short timer. The index and the remembered object
 * are kept apart, so that arrangedObjectsChanged can find the object again when its position
 * changes. Scrolling is done by moving the frame inside the superview, so drawing and hit testing
 * work in the strip's own coordinates.
 */
#include "KXFilmstrip.h"

#include "KXSinglePhotoView.h"
#include "ViewsShellHooks.h"

#include <QCoreApplication>

#include <Animation.h>
#include <AttributedString.h>
#include <Box.h>
#include <Control.h>
#include <GraphicsContext.h>
#include <GraphicsContextTransformRect.h>
#include <KXImageAdditions.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <Utilities.h>

#include <QPainterPath>

#include <cmath>
#include <functional>

namespace {

// The slide of the strip: a blocking animation that moves its frame on every step.
class FilmstripSlide : public platform::Animation
{
public:
    FilmstripSlide(double duration, std::function<void(float)> step)
        : platform::Animation(duration, platform::Animation::Linear)
        , m_step(std::move(step))
    {
        setFrameRate(30);
    }
    void setCurrentProgress(float progress) override
    {
        platform::Animation::setCurrentProgress(progress);
        // The base class must take the new progress first, since currentValue() is derived from
        // it.
        m_step(currentValue());
    }

private:
    std::function<void(float)> m_step;
};

QRectF integral(const QRectF &rect)
{
    // Rounds the edges outward to whole numbers: a span from 10.4 to 20.2 becomes 10 to 21.
    // Comparing two frames this way ignores small fractional differences.
    const double x = std::floor(rect.x()), y = std::floor(rect.y());
    return QRectF(x, y, std::ceil(rect.right()) - x, std::ceil(rect.bottom()) - y);
}

// A face of a named person drawn in grey.
QImage greyed(const QImage &source)
{
    // This format stores each pixel as one QRgb with plain alpha, which the cast of the scan line
    // below relies on.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            // Toward mid grey, so that the check mark on top stands out.
            const int tinted = 64 + grey / 2;
            line[x] = qRgba(tinted, tinted, tinted, qAlpha(line[x]));
        }
    }
    return image;
}

PhotoPtr fsPhotoOf(const RecordPtr &object)
{
    if (auto box = std::dynamic_pointer_cast<Box>(object))
        return box->fsPhoto();
    if (auto photo = std::dynamic_pointer_cast<Photo>(object))
        return photo->fsPhoto();
    return nullptr;
}

// The selected cell's gradient in a rounded rectangle, edged in white.
void drawSelection(const QRectF &rect, double radius)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    context->saveState();
    context->clipToPath(path);
    Utilities::drawSelectionGradientForRect(rect);
    // Dropping the clip before the stroke matters: the outline is centred on the path, and its
    // outer half would otherwise be cut off.
    context->restoreState();
    context->setStrokeColor(QColor::fromRgbF(1, 1, 1, 0.5f));
    context->strokePath(path, 1.0);
}

} // namespace

KXFilmstrip::KXFilmstrip(const QRectF &frame)
    : platform::View(frame)
    , m_fsGridSize(std::floor(frame.height()))
{ }

KXFilmstrip::~KXFilmstrip()
{
    // The timer's callback holds a bare pointer to this strip, so it must not fire after the strip
    // is gone.
    platform::Clock::current().cancel(m_pendingTimer);
}

KXSinglePhotoView *KXFilmstrip::singlePhotoView() const
{
    return m_singlePhotoView;
}

void KXFilmstrip::setSinglePhotoView(KXSinglePhotoView *view)
{
    m_singlePhotoView = view;
}

QString KXFilmstrip::emptyMessage()
{
    return QCoreApplication::translate("KXFilmstrip", "No photos found. Try refining your search.");
}

void KXFilmstrip::setButtons(platform::Control *previous, platform::Control *next)
{
    m_prevButton = previous;
    m_nextButton = next;
    for (platform::Control *button : {previous, next})
        if (button)
            button->setEnabled(!m_fsObjects.isEmpty());
}

KXFilmstrip::ObjectClass KXFilmstrip::classOf(const RecordPtr &object)
{
    if (std::dynamic_pointer_cast<Box>(object))
        return ObjectClass::Box;
    if (std::dynamic_pointer_cast<Photo>(object))
        return ObjectClass::Photo;
    return ObjectClass::None;
}

KXFilmstrip::ObjectClass KXFilmstrip::objectClass() const
{
    // The first object speaks for the whole list, so a list is expected to hold one kind only.
    return m_fsObjects.isEmpty() ? ObjectClass::None : classOf(m_fsObjects.first());
}

PhotoPtr KXFilmstrip::shownPhoto() const
{
    return m_singlePhotoView ? m_singlePhotoView->photo() : nullptr;
}

// --- The list

void KXFilmstrip::setFsObjects(const ItemList &objects)
{
    // m_fsIndex is left alone here even if it now lies past the end; arrangedObjectsChanged tests
    // for exactly that afterwards.
    m_fsObjects = objects;
    fitEmptyFrame();
    // The strip stays centred on the selected cell (the last one when the list got shorter): a list that comes
    // again after a change elsewhere (a turn, a photo put back) must not leave the shown photo out of the frame.
    if (!m_fsObjects.isEmpty()) {
        // An old index of 7 in a list of 5 centres cell 4, for the frame only.
        const int index = std::clamp(m_fsIndex, 0, int(m_fsObjects.size()) - 1);
        setFrame(QRectF(frameOriginForIndex(index), QSizeF(m_fsGridSize * m_fsObjects.size(), m_fsGridSize)));
    }
    setNeedsDisplay(true);
}

void KXFilmstrip::fitEmptyFrame()
{
    // An empty strip fills its superview to show its message there.
    if (m_fsObjects.isEmpty() && superview())
        setFrame(QRectF(QPointF(0, 0), superview()->frame().size()));
}

void KXFilmstrip::arrangedObjectsChanged(const ItemList &objects)
{
    // The list and the frame are updated in any case. What follows touches the buttons, the
    // selection and the shown photo, and runs only while the paired view is the current one.
    setFsObjects(objects);
    if (!m_singlePhotoView || ViewsShellHooks::current().currentView() != m_singlePhotoView)
        return;
    for (platform::Control *button : {m_prevButton.data(), m_nextButton.data()})
        if (button)
            button->setEnabled(!m_fsObjects.isEmpty());
    // After a search or sort the strip starts again at the first cell instead of following the old
    // object. The flag is cleared only afterwards, because while set it keeps
    // setFsIndexWithAnimation from returning early when the index is already 0.
    if (m_searchSortPerformed) {
        if (!m_fsObjects.isEmpty()) {
            setFsIndexWithAnimation(0, false);
        } else {
            setNeedsDisplay(true);
            m_singlePhotoView->setPhoto(nullptr);
        }
        m_searchSortPerformed = false;
        return;
    }
    if (m_fsObjects.isEmpty()) {
        setNeedsDisplay(true);
        m_singlePhotoView->setPhoto(nullptr);
        return;
    }
    // The object selected before the change is the one to follow: the index is only moved (and with it the
    // remembered object) when it fell off the end of the list.
    const int before = m_fsIndex;
    const bool clamped = before < 0 || before >= m_fsObjects.size();
    // This also makes the object at the new index the remembered one: index 7 in a list of 5
    // becomes 4.
    if (clamped)
        setFsIndex(std::clamp(m_fsIndex, 0, int(m_fsObjects.size()) - 1));
    const PhotoPtr shown = shownPhoto();
    // The photo is looked up again by its id, so one that has left the library comes back as null.
    auto inLibrary = shown && shown->photoId()
        ? std::dynamic_pointer_cast<Photo>(ObjectManager::sharedManager().photoForId(*shown->photoId()))
        : PhotoPtr();
    // When the shown photo is gone or in the trash, the selection stays at its position and takes
    // whatever object stands there now.
    if (!inLibrary || inLibrary->trash() || clamped) {
        setFsIndexWithAnimation(m_fsIndex, true);
        return;
    }
    if (m_singlePhotoView->isTagger() && ObjectManager::sharedManager().selectedBoxes().isEmpty()
        && !m_singlePhotoView->pauseTagger()) {
        selectNextObjectWithAnimation(true);
        return;
    }
    // Three things must hold for a mere redraw: an object is remembered, it still stands at the
    // index, and its photo is the one shown.
    const bool sameObject = m_fsObject && m_fsObject == m_fsObjects.at(m_fsIndex) && shown == fsPhotoOf(m_fsObject);
    if (sameObject && frame().width() == m_fsGridSize * m_fsObjects.size()) {
        setNeedsDisplay(true);
        return;
    }
    // The remembered object moved within the list, so the index follows it; from 3 to 6, say,
    // without a slide.
    if (m_fsObject) {
        const int index = int(m_fsObjects.indexOf(m_fsObject));
        if (index >= 0)
            setFsIndexWithAnimation(index, false);
    } else {
        setFsIndexWithAnimation(0, false);
    }
}

// --- Selection and navigation

void KXFilmstrip::setFsIndex(int index)
{
    // An index outside the list is stored too, but then the remembered object stays the previous
    // one. Neither the frame nor the shown photo changes here.
    m_fsIndex = index;
    if (index >= 0 && index < m_fsObjects.size())
        m_fsObject = m_fsObjects.at(index);
}

double KXFilmstrip::slideDuration(int cellsMoved)
{
    // Moves of up to three cells take 0.15; ten cells take 0.5.
    return 0.05 * std::max(3, std::abs(cellsMoved));
}

void KXFilmstrip::setFsIndexWithAnimation(int index, bool animate)
{
    // The old index is needed after setFsIndex has replaced it, for the number of cells the slide
    // covers.
    const int before = m_fsIndex;
    // A newer selection takes the place of one still waiting for input to stop.
    const bool wasWaiting = m_pendingTimer != 0;
    platform::Clock::current().cancel(m_pendingTimer);
    m_pendingTimer = 0;
    if (m_singlePhotoView)
        m_singlePhotoView->hideTextTagging();
    const int count = int(m_fsObjects.size());
    // Page moves rely on this clamp: 12 in a list of 10 becomes 9, and -3 becomes 0.
    if (count > 0)
        index = std::clamp(index, 0, count - 1);
    QRectF target(frameOriginForIndex(index), frame().size());
    bool frameChanged = false;
    // A width that no longer fits the number of cells is corrected together with the position, and
    // it rules out the early return below.
    if (count > 0 && frame().width() != count * m_fsGridSize) {
        target.setSize(QSizeF(count * m_fsGridSize, m_fsGridSize));
        frameChanged = true;
    }
    const bool tagging = m_singlePhotoView && m_singlePhotoView->isTagger();
    // Nothing to do only while the view already shows the selected object.
    const bool shown = count == 0 || !m_singlePhotoView || index < 0 || index >= count
        || fsPhotoOf(m_fsObjects.at(index)) == m_singlePhotoView->photo();
    // In tagging mode this shortcut is not taken, so choosing the same cell again still reaches
    // showSelectedObject and its face selection.
    if (!tagging && !m_searchSortPerformed && index == m_fsIndex && !frameChanged && shown) {
        // The timer cancelled above would have made this call, so it is made here instead.
        if (wasWaiting)
            showSelectedObject();
        return;
    }
    // The index is set before the frame moves, so the cells drawn during the slide already mark
    // the new selection.
    setFsIndex(index);
    if (count == 0)
        fitEmptyFrame();
    else if (animate && integral(frame()) != integral(target))
        slideTo(target, index - before);
    else
        setFrame(target);
    if (m_inputPending) {
        // Further input waits: the strip has moved, the shown photo follows once the input stops.
        m_inputPending = false;
        m_pendingTimer = platform::Clock::current().schedule(PendingInputDelay, [this] {
            // Zero means that no timer is waiting; the next selection reads it to tell whether an
            // update is still due.
            m_pendingTimer = 0;
            showSelectedObject();
        });
        return;
    }
    showSelectedObject();
}

void KXFilmstrip::showSelectedObject()
{
    if (!m_singlePhotoView || m_fsIndex < 0 || m_fsIndex >= m_fsObjects.size())
        return;
    const RecordPtr object = m_fsObjects.at(m_fsIndex);
    const PhotoPtr photo = fsPhotoOf(object);
    // The photo is set only when it differs, so moving between faces of one photo does not set it
    // again.
    if (photo != m_singlePhotoView->photo())
        m_singlePhotoView->setPhoto(photo);
    auto box = std::dynamic_pointer_cast<Box>(object);
    if (m_singlePhotoView->isTagger() && box) {
        // While tagging is paused, the face selection in the view is left as it is.
        if (!m_singlePhotoView->pauseTagger())
            m_singlePhotoView->selectBox(box);
    } else {
        m_singlePhotoView->selectBox(nullptr);
    }
}

void KXFilmstrip::slideTo(const QRectF &target, int cellsMoved)
{
    const QRectF start = frame();
    FilmstripSlide slide(slideDuration(cellsMoved), [this, start, target](float value) {
        // Position and size are both interpolated: halfway from x 100 to x 40 the strip stands at
        // 70.
        const QRectF now(start.x() + (target.x() - start.x()) * value, start.y() + (target.y() - start.y()) * value,
                         start.width() + (target.width() - start.width()) * value,
                         start.height() + (target.height() - start.height()) * value);
        setFrame(now);
    });
    // drawCell hands this flag to the objects when it asks for their images, so it must cover the
    // whole blocking run.
    m_fsAnimating = true;
    slide.startAnimation();
    m_fsAnimating = false;
    // Puts the strip exactly on the target whatever the last step was. The redraw then fetches the
    // images with the flag down.
    setFrame(target);
    setNeedsDisplay(true);
}

QRectF KXFilmstrip::visibleRect() const
{
    if (!superview())
        return bounds();
    // The superview's bounds are brought into the strip's coordinates and cut to its cells;
    // without a superview the whole strip counts as visible.
    return convertRectFromView(superview()->bounds(), superview()).intersected(bounds());
}

int KXFilmstrip::cellsPerPage() const
{
    if (m_fsGridSize <= 0)
        return 1;
    // A clip 500 wide with cells of 80 holds 6. The minimum of 1 makes a page move advance even
    // when no whole cell fits.
    return std::max(1, int(std::floor(visibleRect().width() / m_fsGridSize)));
}

void KXFilmstrip::forward()
{
    if (m_fsObjects.isEmpty())
        return;
    if (m_fsIndex >= m_fsObjects.size() - 1)
        setFsIndexWithAnimation(0, false);
    else
        setFsIndexWithAnimation(m_fsIndex + 1, true);
}

void KXFilmstrip::backward()
{
    if (m_fsObjects.isEmpty())
        return;
    if (m_fsIndex <= 0)
        setFsIndexWithAnimation(int(m_fsObjects.size()) - 1, false);
    else
        setFsIndexWithAnimation(m_fsIndex - 1, true);
}

void KXFilmstrip::pageForward()
{
    if (m_fsObjects.isEmpty())
        return;
    // The jump to the start happens only from the last cell itself. From 7 of 10 with 5 cells a
    // page, the move first stops at 9, and the next one goes to 0.
    if (m_fsIndex >= m_fsObjects.size() - 1)
        setFsIndexWithAnimation(0, false);
    else
        setFsIndexWithAnimation(m_fsIndex + cellsPerPage(), true);
}

void KXFilmstrip::pageBackward()
{
    if (m_fsObjects.isEmpty())
        return;
    // The mirror of pageForward: the move stops at cell 0 first, and only from there jumps to the
    // end.
    if (m_fsIndex <= 0)
        setFsIndexWithAnimation(int(m_fsObjects.size()) - 1, false);
    else
        setFsIndexWithAnimation(m_fsIndex - cellsPerPage(), true);
}

void KXFilmstrip::selectNextObjectWithAnimation(bool animate)
{
    if (!m_singlePhotoView)
        return;
    if (objectClass() == ObjectClass::Box) {
        const PhotoPtr shown = shownPhoto();
        // The face that the shown photo itself offers comes first; if it is not in the list,
        // objectWasSelected leaves the selection as it is.
        if (BoxPtr next = shown ? shown->fsBox() : nullptr) {
            objectWasSelected(next);
            return;
        }
        const int count = int(m_fsObjects.size());
        const int start = std::clamp(m_fsIndex, 0, count);
        for (int step = 0; step < count; ++step) {
            // The search starts at the current cell and goes round once: with 5 faces and start 3
            // it visits 3, 4, 0, 1, 2. A start equal to the count wraps to 0.
            const int index = (start + step) % count;
            auto box = std::dynamic_pointer_cast<Box>(m_fsObjects.at(index));
            // Takes the first untagged face that lies on another photo than the shown one.
            if (box && !box->isTagged() && box->photo() != shown) {
                setFsIndexWithAnimation(index, animate);
                return;
            }
        }
        setFsIndexWithAnimation(0, animate);
        return;
    }
    if (!m_fsObjects.isEmpty())
        setFsIndex(std::clamp(m_fsIndex, 0, int(m_fsObjects.size()) - 1));
    // For photos the position stays and the object now standing there is shown, without a slide
    // whatever the argument says.
    setFsIndexWithAnimation(m_fsIndex, false);
}

void KXFilmstrip::objectWasSelected(const RecordPtr &object)
{
    // A photo handed to a strip of faces, or the reverse, is ignored.
    if (m_fsObjects.isEmpty() || classOf(object) != objectClass())
        return;
    const int index = int(m_fsObjects.indexOf(object));
    if (index >= 0)
        setFsIndexWithAnimation(index, false);
}

// --- Geometry

int KXFilmstrip::gridIndexForPoint(const QPointF &point) const
{
    if (m_fsGridSize <= 0)
        return NotFound;
    // Rounding down gives -1 for a point just left of the strip. The result is not limited to the
    // list, so callers check it.
    return int(std::floor(point.x() / m_fsGridSize));
}

QRectF KXFilmstrip::photoRectForIndex(int index) const
{
    if (index < 0 || index >= m_fsObjects.size())
        return QRectF();
    const RecordPtr &object = m_fsObjects.at(index);
    // The longer side of the picture is the cell less 12, which leaves 6 on each side; the
    // selection frame of a photo reaches 5 into that margin.
    const double s = m_fsGridSize - 12;
    double a = 1.0;
    if (auto photo = std::dynamic_pointer_cast<Photo>(object))
        a = photo->fsImageAspectRatio();
    else if (auto box = std::dynamic_pointer_cast<Box>(object))
        a = box->fsImageAspectRatio();
    // The negated test also catches NaN, which would pass a plain check for zero or less. Such
    // pictures are laid out as squares.
    if (!(a > 0) || !std::isfinite(a))
        a = 1.0;
    // With cells of 80 and a ratio of 1.5 the picture is 68 by 45.3; a quarter turn swaps the
    // sides below.
    QSizeF size = a >= 1.0 ? QSizeF(s, s / a) : QSizeF(s * a, s);
    if (auto photo = std::dynamic_pointer_cast<Photo>(object);
        photo && (photo->rotation() == 1 || photo->rotation() == 3))
        size.transpose();
    const QRectF cell(m_fsGridSize * index, 0, m_fsGridSize, m_fsGridSize);
    return Utilities::centerRect(QRectF(QPointF(), size), cell);
}

QPointF KXFilmstrip::frameOriginForIndex(int index) const
{
    const platform::View *up = superview();
    if (!up)
        return frame().topLeft();
    if (m_fsObjects.isEmpty())
        return up->frame().topLeft();
    const QSizeF s = up->frame().size();
    const double half = std::floor(m_fsGridSize / 2);
    // In a superview 500 wide with cells of 80, index 3 gives 250 - 40 - 240 = -30, which puts the
    // middle of that cell, 280 in the strip, at 250. Rounding keeps the origin on whole numbers.
    return QPointF(std::floor(s.width() * 0.5) - half - m_fsGridSize * index, std::floor(s.height() * 0.5) - half);
}

void KXFilmstrip::windowDidResize()
{
    if (m_fsObjects.isEmpty())
        fitEmptyFrame();
    else
        setFrameOrigin(frameOriginForIndex(m_fsIndex));
}

void KXFilmstrip::resizeWithOldSuperviewSize(const QSizeF &)
{
    windowDidResize();
}

// --- Mouse and keys

void KXFilmstrip::mouseDown(const platform::Event &event)
{
    mouseDownAt(convertPointFromView(event.locationInWindow(), nullptr));
}

void KXFilmstrip::mouseUp(const platform::Event &event)
{
    mouseUpAt(convertPointFromView(event.locationInWindow(), nullptr));
}

void KXFilmstrip::mouseDownAt(const QPointF &point)
{
    if (!m_fsObjects.isEmpty())
        m_mouseDownGridIndex = gridIndexForPoint(point);
}

void KXFilmstrip::mouseUpAt(const QPointF &point)
{
    // A click counts only when press and release fall in the same cell and the release is in the
    // visible part. The range check also rejects NotFound and points beside the cells.
    if (!m_fsObjects.isEmpty() && visibleRect().contains(point) && gridIndexForPoint(point) == m_mouseDownGridIndex
        && m_mouseDownGridIndex >= 0 && m_mouseDownGridIndex < m_fsObjects.size()) {
        // Tagging must resume before the selection changes, since showSelectedObject selects no
        // face while it is paused.
        if (m_singlePhotoView && m_singlePhotoView->isTagger())
            m_singlePhotoView->setPauseTagger(false);
        setFsIndexWithAnimation(m_mouseDownGridIndex, true);
    }
    // Forgetting the cell keeps a release without a new press from selecting it again.
    m_mouseDownGridIndex = NotFound;
}

void KXFilmstrip::keyDown(const platform::Event &event)
{
    if (m_singlePhotoView)
        m_singlePhotoView->keyDown(event);
}

// --- Drawing

void KXFilmstrip::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context)
        return;
    context->setImageInterpolation(platform::ImageInterpolation::None);
    if (m_fsObjects.isEmpty()) {
        drawEmptyMessage();
        return;
    }
    const QRectF visible = visibleRect();
    const int first = std::max(0, gridIndexForPoint(visible.topLeft()));
    // Half a unit is taken off so that a cell starting right at the visible edge is left out: with
    // cells of 80, 400 would give 5, while 399.5 gives 4.
    const int last = std::min(int(m_fsObjects.size()) - 1, gridIndexForPoint(QPointF(visible.right() - 0.5, 0)));
    for (int index = first; index <= last; ++index)
        drawCell(index);
}

void KXFilmstrip::drawEmptyMessage()
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    platform::TextAttributes attributes;
    attributes.font = platform::Font::boldSystemFontOfSize(14);
    attributes.foregroundColor = QColor::fromRgbF(1, 1, 1, 0.9f);
    attributes.alignment = Qt::AlignHCenter;
    const platform::AttributedString text(emptyMessage(), attributes);
    const QSizeF size = text.size();
    const QRectF visible = visibleRect();
    // Only the visible size is used for centring, which works because fitEmptyFrame places the
    // empty strip at the superview's origin. The text gets 20 of space on each side.
    const QRectF pill((visible.width() - size.width() - 40) / 2, (visible.height() - size.height()) / 2 - 5,
                      size.width() + 40, size.height() + 8);
    QPainterPath path;
    path.addRoundedRect(pill, 13, 13);
    context->setFillColor(QColor::fromRgbF(0, 0, 0, 0.6f));
    context->fillPath(path);
    platform::TextAttributes shadowed = attributes;
    shadowed.shadow = platform::Shadow {Qt::black, QSizeF(0, -1), 1};
    platform::AttributedString(emptyMessage(), shadowed).drawInRect(pill.translated(0, -3));
}

void KXFilmstrip::drawCell(int index)
{
    const RecordPtr &object = m_fsObjects.at(index);
    const QRectF rect = photoRectForIndex(index);
    const bool selected = index == m_fsIndex;
    if (auto box = std::dynamic_pointer_cast<Box>(object)) {
        if (selected)
            drawSelection(rect.adjusted(-3, -3, 3, 3), 8);
        const platform::Image image = box->fsImageIsAnimating(m_fsAnimating);
        // A missing image or one of a single point counts as not loaded yet.
        if (!image || image.size() == QSizeF(1, 1)) {
            // The overlays are drawn for flipped views.
            flipRect(rect);
            Utilities::drawImageLoadingOverlayInRect(rect);
            // The flip has to be undone before returning, or the cells drawn after this one would
            // be turned over too.
            unflipRect();
            return;
        }
        const PhotoPtr photo = box->photo();
        const bool exists = photo && photo->cachedImageExists();
        if (box->isTagged() && exists) {
            drawTagInRect(platform::Image::fromQImage(greyed(image.toQImage())), rect, selected, false, false, true);
            const platform::Image check = platform::Image::imageNamed(QStringLiteral("overlay_box_check"));
            if (check) {
                const QSizeF size = check.size();
                check.drawInRect(QRectF(rect.right() - size.width(), rect.y(), size.width(), size.height()), QRectF(),
                                 platform::CompositingOperation::SourceOver, 1.0);
            }
        } else {
            drawTagInRect(image, rect, selected, false, false, exists);
        }
        return;
    }
    auto photo = std::dynamic_pointer_cast<Photo>(object);
    if (!photo)
        return;
    // The gradient goes down first, so that the photo covers its middle and only the rim shows.
    if (selected)
        drawSelection(rect.adjusted(-5, -5, 5, 5), 6);
    Utilities::drawPhotoOutlineForRect(rect, selected);
    platform::Image image = photo->fsImageIsAnimating(m_fsAnimating);
    // The sign depends on the image's own orientation, as the same turn runs the other way in a
    // flipped image.
    if (image && photo->rotatedDegrees() != 0)
        image = rotateImageByAngle(image, image.isFlipped() ? photo->rotatedDegrees() : -photo->rotatedDegrees());
    // Without an image the outline and the overlay are still drawn.
    if (image)
        image.drawInRect(rect, QRectF(), platform::CompositingOperation::Copy, 1.0);
    flipRect(rect);
    photo->drawOverlayForPhotoRect(rect);
    unflipRect();
}
