/*
 * Shows one photo with its face boxes and lets the user draw, select, move, resize, delete and
 * name them. Mouse events become points in view coordinates; mouseDownAt picks a gesture,
 * mouseDraggedTo carries it on and mouseUpAt finishes it. Boxes are stored as fractions of the
 * photo, and faceRect turns them into view points for hit tests and drawing alike. The selection
 * is shared through ObjectManager, whose notifications lead to followLibrary. controlBox decides
 * which box owns the delete and resize buttons, so hit tests and drawRect have to agree with it.
 */
#include "KXSinglePhotoView.h"

#include "KXFilmstrip.h"
#include "KXPhotoView.h"
#include "KXTextTaggingView.h"
#include "SinglePhotoViewDelegate.h"
#include "SpeedDialSlots.h"
#include "ViewsShellHooks.h"
#include "WrappingTextFieldCell.h"

#include <AttributedString.h>
#include <Button.h>
#include <GraphicsContext.h>
#include <KXBreadCrumbView.h>
#include <KXImageAdditions.h>
#include <KXShellHooks.h>
#include <Menu.h>
#include <NSViewRepresentation.h>
#include <ObjectManager.h>
#include <Pasteboard.h>
#include <TextField.h>
#include <UserDefaults.h>
#include <Utilities.h>

#include <QCoreApplication>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

const QString ShowFacesKey = QStringLiteral("KXCurrentShowFaces");

// Grows a rectangle outward to whole points: (10.4, 5.2, 20.3, 10.1) becomes (10, 5, 21, 11).
// Edges are rounded rather than the size, so the result covers the whole input.
QRectF integral(const QRectF &rect)
{
    const double x = std::floor(rect.x()), y = std::floor(rect.y());
    return QRectF(x, y, std::ceil(rect.right()) - x, std::ceil(rect.bottom()) - y);
}

// Containment that also holds for a rectangle of no size (the start of a drawn box).
bool containsRect(const QRectF &outer, const QRectF &inner)
{
    // QRectF::contains answers false for a rectangle without width or height, hence the comparison
    // of edges. Touching edges count as inside.
    return inner.left() >= outer.left() && inner.top() >= outer.top() && inner.right() <= outer.right()
        && inner.bottom() <= outer.bottom();
}

// Works on a copy so that the picture passed in keeps its own orientation for other users. A null
// picture comes back as it is.
platform::Image flippedCopy(const platform::Image &image)
{
    if (!image)
        return image;
    platform::Image copy = image.copy();
    copy.setFlipped(true);
    return copy;
}

// Without a given hot spot the middle of the picture is used; a picture that cannot be loaded
// gives the plain arrow.
QCursor imageCursor(const QString &name, std::optional<QPointF> hotSpot)
{
    const platform::Image image = platform::Image::imageNamed(name);
    if (!image)
        return QCursor(Qt::ArrowCursor);
    const QPointF hot = hotSpot.value_or(QPointF(image.size().width() / 2, image.size().height() / 2));
    return QCursor(QPixmap::fromImage(image.toQImage()), int(hot.x()), int(hot.y()));
}

} // namespace

KXSinglePhotoView::KXSinglePhotoView(const QRectF &frame)
    : platform::View(frame)
    , m_deleteButtonImage(flippedCopy(platform::Image::imageNamed(QStringLiteral("tag_delete"))))
    , m_deleteButtonDownImage(flippedCopy(platform::Image::imageNamed(QStringLiteral("tag_delete_down"))))
    , m_resizeButtonImage(flippedCopy(platform::Image::imageNamed(QStringLiteral("tag_resize_corner"))))
{
    // The pointer's shape depends on whether faces are selected, so its rectangles are built again
    // with each change of the selection while this view is the current one.
    m_selectedBoxesToken = objectManager().observe(ObjectManager::SelectedBoxesKey, [this](const auto &) {
        if (isCurrentView()) {
            discardCursorRects();
            resetCursorRects();
        }
    });
    // Boxes come and go with "photos": drawn, deleted, or taken back by an undo; "boxes" tells of a box moved,
    // resized or turned, or of its undo.
    m_photosToken = objectManager().observe(ObjectManager::PhotosKey, [this](const auto &) { followLibrary(); });
    m_boxesToken = objectManager().observe(ObjectManager::BoxesKey, [this](const auto &) { followLibrary(); });
    // Face Boxes switched on or off: the boxes show or hide, and the pointer over them follows.
    m_showFacesToken = platform::UserDefaults::standardUserDefaults().observe(ShowFacesKey, [this](const auto &) {
        setNeedsDisplay(true);
        if (isCurrentView()) {
            discardCursorRects();
            resetCursorRects();
        }
    });
    // Has to run before the first photo is set: updateBreadCrumbAndMessage uses the message view
    // without testing it.
    buildMessage();
}

KXSinglePhotoView::~KXSinglePhotoView() = default;

ObjectManager &KXSinglePhotoView::objectManager() const
{
    return ObjectManager::sharedManager();
}

bool KXSinglePhotoView::isCurrentView() const
{
    return ViewsShellHooks::current().currentView() == this;
}

// The tagger shows the boxes whatever the preference says.
bool KXSinglePhotoView::facesShown() const
{
    return m_tagger || platform::UserDefaults::standardUserDefaults().boolForKey(ShowFacesKey);
}

// Answers from the flag that updateState stored, so mouse and key handling do not look for the
// file at each event.
bool KXSinglePhotoView::originalPresent() const
{
    return m_photo && m_originalPresent;
}

bool KXSinglePhotoView::isBeingCaptured() const
{
    return isCurrentlyBeingCaptured(this);
}

KXFilmstrip *KXSinglePhotoView::filmstrip() const
{
    return m_filmstrip;
}

void KXSinglePhotoView::setFilmstrip(KXFilmstrip *filmstrip)
{
    m_filmstrip = filmstrip;
}

KXBreadCrumbView *KXSinglePhotoView::breadCrumbView() const
{
    return m_breadCrumbView;
}

void KXSinglePhotoView::setBreadCrumbView(KXBreadCrumbView *bar)
{
    m_breadCrumbView = bar;
}

// The popup starts hidden; placeTextTagging shows it once there is accepted text and a face to
// place it by.
void KXSinglePhotoView::setTextTaggingView(KXTextTaggingView *popup)
{
    m_textTaggingView = popup;
    if (popup)
        popup->setHidden(true);
}

QColor KXSinglePhotoView::outlineColor(BoxState state)
{
    switch (state) {
    case Tagged:
        return QColor::fromRgbF(127 / 255.0f, 246 / 255.0f, 29 / 255.0f, 0.6f);
    case Selected:
        return QColor::fromRgbF(242 / 255.0f, 255 / 255.0f, 28 / 255.0f, 0.75f);
    case Untagged:
        break;
    }
    return QColor::fromRgbF(210 / 255.0f, 49 / 255.0f, 21 / 255.0f, 1.0f);
}

QColor KXSinglePhotoView::haloColor(BoxState)
{
    return QColor::fromRgbF(0, 0, 0, 0.35f);
}

// --- The photo

void KXSinglePhotoView::setPhoto(const PhotoPtr &photo)
{
    // Drawing is off until photo, picture and hover state belong together again; drawRect returns
    // at once while the flag is down.
    m_allowDrawRect = false;
    // Setting the same photo again reloads nothing and keeps the selection, but listeners still
    // get photoSet. A null photo takes the full path below.
    if (photo && photo == m_photo) {
        m_allowDrawRect = true;
        orientBreadCrumb();
        emit photoSet();
        return;
    }
    // The selected boxes are dropped before the photo is replaced.
    if (m_photo)
        objectManager().clearSelectedBoxes();
    m_photo = photo;
    reloadPhotoImage();
    // These refer to boxes of the former photo and would otherwise take part in hit tests on the
    // new one.
    m_hoverOverBoxStack.clear();
    m_currentlyChangingBox.reset();
    m_changedBox.reset();
    m_allowDrawRect = true;
    // Has to come after m_photo is set, since it finds out whether the original exists;
    // resetCursorRects then reads that answer.
    updateState();
    discardCursorRects();
    resetCursorRects();
    orientBreadCrumb();
    setNeedsDisplay(true);
    emit photoSet();
}

void KXSinglePhotoView::followLibrary()
{
    if (!m_photo)
        return;
    // A box is gone when it is null, now belongs to another photo or lies in the trash.
    const auto gone = [this](const BoxPtr &box) { return !box || box->photo() != m_photo || box->trash(); };
    // The boxes drawn may have changed whatever this view kept.
    setNeedsDisplay(true);
    bool forgotten = m_hoverOverBoxStack.removeIf(gone) > 0;
    // A weak pointer that has already expired is skipped, as there is nothing to let go of. One
    // whose box is still alive but gone from this photo is reset, so that a later drag cannot
    // change it.
    for (std::weak_ptr<Box> *kept : {&m_currentlyChangingBox, &m_changedBox})
        if (!kept->expired() && gone(kept->lock())) {
            kept->reset();
            forgotten = true;
        }
    // The boxes' places may have changed (a move taken back), and the pointer's shapes over them with them.
    if (isCurrentView()) {
        discardCursorRects();
        resetCursorRects();
    }
    if (forgotten)
        orientBreadCrumb();
}

void KXSinglePhotoView::reloadPhotoImage()
{
    m_photoImage = platform::Image();
    if (!m_photo)
        return;
    const QSizeF screen = Utilities::maxScreenResolution();
    // Asks for enough pixels for the longest screen side, and at least 1024: a 1440 by 900 screen
    // gives 1440, an 800 by 600 one gives 1024.
    const double side = std::max({screen.width(), screen.height(), 1024.0});
    // Drawn upright in this flipped view.
    m_photoImage = flippedCopy(m_photo->imageForMaxSize(float(side)));
}

void KXSinglePhotoView::setNeedsDisplayForPhoto(const PhotoPtr &photo)
{
    // Compares identity, so news about other photos costs no redraw.
    if (photo && m_photo && photo == m_photo) {
        updateState();
        setNeedsDisplay(true);
    }
}

void KXSinglePhotoView::orientBreadCrumb()
{
    if (m_breadCrumbView)
        m_breadCrumbView->orientButtons();
}

void KXSinglePhotoView::updateState()
{
    // The one place that looks whether the original exists; drawing, pointer shapes and gestures
    // use the stored answer. While the mouse is down the bar and the message are left alone, and
    // mouseUpAt calls this again after a gesture to catch up.
    m_originalPresent = m_photo && m_photo->imageExists();
    if (!m_mouseDown)
        updateBreadCrumbAndMessage();
}

void KXSinglePhotoView::updateBreadCrumbAndMessage()
{
    if (!m_photo)
        return;
    // The wanted state depends on the kind of view and on whether the original exists: 3 or 6 in
    // the tagger, 1 or 5 in the single view, and 0 in neither.
    const bool exists = m_originalPresent;
    KXShellHooks &shell = KXShellHooks::current();
    int wanted = 0;
    if (shell.isTaggerView())
        wanted = exists ? 3 : 6;
    else if (shell.isSingleImageView())
        wanted = exists ? 1 : 5;
    if (m_breadCrumbView && isCurrentView()) {
        // State 8 counts as 1 and state 9 as 5, so a bar in one of those is not switched back when
        // the plain state is wanted.
        int current = m_breadCrumbView->currentState();
        if (current == 8)
            current = 1;
        else if (current == 9)
            current = 5;
        if (current != wanted) {
            m_breadCrumbView->setCurrentState(wanted);
            m_breadCrumbView->orientButtons();
            // A different state can mean that the original has appeared or gone, so the picture is
            // fetched again along with it.
            reloadPhotoImage();
        }
    }
    m_photoNotFoundMessageContainerView->setHidden(exists);
    // The title contains the file name, so its height can change from photo to photo, and the
    // message is laid out after the text is set.
    if (!exists) {
        m_photoNotFoundTitleTextField->setStringValue(photoNotFoundTitle());
        layoutMessage();
    }
}

QString KXSinglePhotoView::photoNotFoundTitle() const
{
    const QString name = m_photo ? m_photo->lastKnownImageFileName() : QString();
    // The three parts are put in by one arg() call, so a file name that itself contains "%2" is
    // not expanded again. The quotation marks are arguments too, which keeps them out of the
    // translated text.
    return QCoreApplication::translate("KXSinglePhotoView",
                                       "The original photo with the filename %1%2%3 could not be found.")
        .arg(QChar(0x201C), name, QChar(0x201D));
}

// Builds the message once and leaves it hidden. The frames given here are starting values:
// layoutMessage replaces them whenever the message is shown and keeps just the height of the
// buttons.
void KXSinglePhotoView::buildMessage()
{
    m_photoNotFoundMessageContainerView = new platform::View(QRectF(0, 0, 380, 150));
    m_photoNotFoundTitleTextField = WrappingTextFieldCell::labelWithString(QString(), QRectF(20, 86, 340, 48));
    m_photoNotFoundTitleTextField->setTextColor(Qt::white);
    m_photoNotFoundTitleTextField->setFont(platform::Font::boldSystemFontOfSize(13));
    m_photoNotFoundDescriptionTextField = WrappingTextFieldCell::labelWithString(
        QCoreApplication::translate("KXSinglePhotoView",
                                    "The file may have been moved or deleted. Locate it, or remove the photo."),
        QRectF(20, 50, 340, 34));
    m_photoNotFoundDescriptionTextField->setTextColor(QColor(220, 220, 220));
    m_photoNotFoundDescriptionTextField->setFont(platform::Font::systemFontOfSize(11));
    m_locatePhotoButton = new platform::Button(QRectF(200, 15, 160, 24));
    m_locatePhotoButton->setTitle(QCoreApplication::translate("KXSinglePhotoView", "Locate Photo..."));
    m_ignorePhotoButton = new platform::Button(QRectF(20, 15, 160, 24));
    m_ignorePhotoButton->setTitle(QCoreApplication::translate("KXSinglePhotoView", "Remove Photo"));
    m_ignorePhotoButton->setImage(platform::Image::imageNamed(QStringLiteral("x")));
    // The delegate is looked up when the button is pressed, so it may be set after the view has
    // been built.
    m_locatePhotoButton->setAction([this](platform::Control *) {
        if (m_delegate)
            m_delegate->menuItemLocateLostPhoto();
    });
    m_ignorePhotoButton->setAction([this](platform::Control *) {
        if (m_delegate)
            m_delegate->menuItemRemoveLostPhoto();
    });
    for (platform::View *part :
         std::initializer_list<platform::View *> {m_photoNotFoundTitleTextField, m_photoNotFoundDescriptionTextField,
                                                  m_locatePhotoButton, m_ignorePhotoButton})
        m_photoNotFoundMessageContainerView->addSubview(part);
    m_photoNotFoundMessageContainerView->setHidden(true);
    addSubview(m_photoNotFoundMessageContainerView);
}

void KXSinglePhotoView::layoutMessage()
{
    // The message is 380 points wide where the view has room and narrows with a small view; the title (with
    // its file name) and the description take as many lines as they need. In the container's own coordinates,
    // y upward: 15 points under the buttons, 15 between the buttons and the description, 8 between the
    // description and the title, 16 above the title.
    constexpr double Side = 20, Gap = 15, TextGap = 8, Top = 16, Widest = 380, Narrowest = 240;
    const QRectF area = bounds();
    // A view 1000 wide gives a message of 380 with 340 for the text; one 300 wide gives 260 with
    // 220. Below 280 the message stays at 240.
    const double width = std::floor(std::clamp(area.width() - 2 * Side, Narrowest, Widest));
    const double textWidth = width - 2 * Side;
    const auto textHeight = [textWidth](platform::TextField *field) {
        // The cast depends on both labels having been made by
        // WrappingTextFieldCell::labelWithString; a label with another kind of cell must not be
        // passed in.
        const auto *cell = static_cast<const WrappingTextFieldCell *>(field->cell());
        return std::ceil(cell->cellSizeForBounds(QRectF(0, 0, textWidth, 0)).height());
    };
    const double buttonHeight = m_locatePhotoButton->frame().height();
    // Two equal buttons with one side margin between them: a text width of 340 gives 160 each. The
    // right button is placed from the right edge, so a point lost by rounding down widens the gap.
    const double buttonWidth = std::floor((textWidth - Side) / 2);
    m_ignorePhotoButton->setFrame(QRectF(Side, Gap, buttonWidth, buttonHeight));
    m_locatePhotoButton->setFrame(QRectF(width - Side - buttonWidth, Gap, buttonWidth, buttonHeight));
    const QRectF description(Side, Gap + buttonHeight + Gap, textWidth,
                             textHeight(m_photoNotFoundDescriptionTextField));
    m_photoNotFoundDescriptionTextField->setFrame(description);
    // bottom() is y plus height, which is the upper edge here because y grows upward in the
    // container. The title therefore sits above the description.
    const QRectF title(Side, description.bottom() + TextGap, textWidth, textHeight(m_photoNotFoundTitleTextField));
    m_photoNotFoundTitleTextField->setFrame(title);
    // Centred on the photo, and kept inside the view however small the photo is drawn.
    const QSizeF size(width, title.bottom() + Top);
    const QRectF photo = photoRect();
    const double x = std::floor(photo.center().x() - size.width() / 2);
    const double y = std::floor(photo.center().y() - size.height() / 2);
    // When the message is larger than the view, the room left is negative. The inner maximum turns
    // it into 0, because std::clamp needs an upper bound not below the lower one; the message then
    // starts at the view's edge.
    m_photoNotFoundMessageContainerView->setFrame(
        QRectF(QPointF(std::clamp(x, 0.0, std::max(0.0, area.width() - size.width())),
                       std::clamp(y, 0.0, std::max(0.0, area.height() - size.height()))),
               size));
}

void KXSinglePhotoView::resizeSubviewsWithOldSize(const QSizeF &oldSize)
{
    platform::View::resizeSubviewsWithOldSize(oldSize);
    // The missing-photo message follows the photo and fits the view at any size.
    if (m_photoNotFoundMessageContainerView && !m_photoNotFoundMessageContainerView->isHidden())
        layoutMessage();
}

// --- Geometry

QRectF KXSinglePhotoView::photoRectForFrame(const QSizeF &frameSize, double aspectRatio, int rotation)
{
    // A frame of 1000 by 700 leaves the area (30, 60, 940, 620) for the photo.
    const QRectF area = QRectF(0, 30, frameSize.width(), frameSize.height() - 20).adjusted(30, 30, -30, -30);
    // Written as a negated comparison so that NaN is caught too. Zero, negative, NaN and infinite
    // ratios are treated as a square photo.
    if (!(aspectRatio > 0) || !std::isfinite(aspectRatio))
        aspectRatio = 1.0;
    const double ah = area.height(), aw = area.width();
    // Starts from the full height and narrows if needed. In an area of 940 by 620 a ratio of 1.5
    // gives 930 by 620. A ratio of 2 would be 1240 wide, so both sides are scaled down to 940 by
    // 470. Rotations 1 and 3 turn the photo on its side, so the height is divided by the ratio
    // instead.
    double width = (rotation == 1 || rotation == 3) ? ah / aspectRatio : aspectRatio * ah;
    double height = ah;
    if (width > aw) {
        height *= aw / width;
        width = aw;
    }
    if (height > ah) {
        width *= ah / height;
        height = ah;
    }
    return integral(QRectF(area.x() + (aw - width) / 2, area.y() + (ah - height) / 2, width, height));
}

QRectF KXSinglePhotoView::photoRect() const
{
    // Without a photo a square place is used, which still gives the message something to be
    // centred on.
    if (!m_photo)
        return photoRectForFrame(frame().size(), 1.0, 0);
    return photoRectForFrame(frame().size(), m_photo->aspectRatio(), m_photo->rotation());
}

// Maps fractions of the photo to view points. For a photo at (35, 60, 800, 600) the unit rectangle
// (0.5, 0.25, 0.125, 0.125) becomes (435, 210, 100, 75). The rounding outward means that stored
// fractions need not match the drawn edges until endBoxChanges snaps them.
QRectF KXSinglePhotoView::faceRect(const QRectF &unit, const QRectF &p)
{
    return integral(QRectF(p.x() + p.width() * unit.x(), p.y() + p.height() * unit.y(), p.width() * unit.width(),
                           p.height() * unit.height()));
}

// The zone that counts as being at a box, 5 points out at the left and top and 3 at the right and
// bottom: (100, 100, 50, 50) becomes (95, 95, 58, 58).
QRectF KXSinglePhotoView::expandBoxRect(const QRectF &f)
{
    return QRectF(f.x() - 5, f.y() - 5, f.width() + 8, f.height() + 8);
}

QString KXSinglePhotoView::tagNameStringForBox(const BoxPtr &box) const
{
    const TagPtr tag = box ? box->tag() : nullptr;
    return tag ? tag->name() : QString();
}

// Used both for measuring the name and for drawing it; different attributes in the two places
// would make the text miss its background.
static platform::TextAttributes labelAttributes()
{
    platform::TextAttributes attributes;
    attributes.font = platform::Font::boldSystemFontOfSize(12);
    attributes.foregroundColor = Qt::white;
    return attributes;
}

QRectF KXSinglePhotoView::tagNameStringRectForBox(const BoxPtr &box) const
{
    if (!box)
        return QRectF();
    const QRectF f = faceRect(box->faceScaleRect(), photoRect());
    // The 20 added points are a margin of 10 on both sides of the text. A name 80 wide under a
    // face at (100, 100, 60, 60) gets the rectangle (80, 170, 100, 20), centred and 10 points
    // below the face.
    const double width = platform::AttributedString(tagNameStringForBox(box), labelAttributes()).size().width() + 20;
    return QRectF(f.x() + std::floor(f.width() - width) / 2, f.y() + f.height() + 10, width, 20);
}

bool KXSinglePhotoView::isOnTagName(const BoxPtr &box, const QPointF &point) const
{
    // An untagged box or an empty name has no visible label, so the place under it must not catch
    // clicks.
    return box && box->isTagged() && !tagNameStringForBox(box).isEmpty()
        && tagNameStringRectForBox(box).contains(point);
}

QRectF KXSinglePhotoView::deleteButtonRectForBox(const BoxPtr &box) const
{
    if (!box)
        return QRectF();
    const QRectF f = faceRect(box->faceScaleRect(), photoRect());
    // The button hangs over the top-left corner. With a size of 30 and a face at (100, 100) it
    // starts at (92, 92), and its sensitive area is 25 by 25, a little less than the picture.
    // Without a picture the size of 30 still gives an area to click.
    const QSizeF size = m_deleteButtonImage ? m_deleteButtonImage.size() : QSizeF(30, 30);
    return QRectF(std::floor(f.x() - 0.2 * size.width() - 2), std::floor(f.y() - 0.2 * size.height() - 2),
                  size.width() - 5, size.height() - 5);
}

QRectF KXSinglePhotoView::resizeButtonRectForBox(const BoxPtr &box) const
{
    if (!box)
        return QRectF();
    const QRectF f = faceRect(box->faceScaleRect(), photoRect());
    const QSizeF size = m_resizeButtonImage ? m_resizeButtonImage.size() : QSizeF(20, 20);
    // Reaches 3 points past the bottom-right corner: for a face at (100, 100, 50, 50) and a size
    // of 20 it is (133, 133, 20, 20), the corner that drawBox leaves out of the outline.
    return QRectF(f.x() + f.width() - size.width() + 3, f.y() + f.height() - size.height() + 3, size.width(),
                  size.height());
}

// Chooses the box offered at the pointer before any drag. It takes the average width of the
// photo's boxes, or an eighth of the longer side when the photo has none, such as 100 points for
// 800 by 600.
QRectF KXSinglePhotoView::startBoxForPhotoRect(const QRectF &p, const QPointF &point) const
{
    const double x = point.x(), y = point.y();
    QRectF rect;
    if (m_photo && m_photo->hasBoxes()) {
        int n = 0;
        double sumW = 0, sumH = 0;
        for (const BoxPtr &box : m_photo->boxes()) {
            if (box->trash())
                continue;
            ++n;
            sumW += box->faceScaleRect().width();
            sumH += box->faceScaleRect().height();
        }
        // hasBoxes() can hold while every box lies in the trash; this case also keeps the division
        // below from dividing by zero.
        if (n == 0) {
            rect = QRectF(x - 15, y - 15, KXMinimumBoxWidth, KXMinimumBoxWidth);
        } else if (sumW == 0 || sumH == 0) {
            rect = QRectF(x - 25, y - 25, 50, 50);
        } else {
            // The average width in view points, made even so that half of it is whole. An average
            // of 0.125 on a photo 840 wide gives 105, raised to 106, or 53 on either side of the
            // pointer.
            int s = int(std::floor(p.width() * sumW / n));
            if (s % 2)
                ++s;
            rect = QRectF(x - s / 2.0, y - s / 2.0, s, s);
        }
    } else {
        const double s = std::floor((p.width() >= p.height() ? p.width() : p.height()) * 0.125);
        rect = QRectF(x - s / 2, y - s / 2, s, s);
    }
    if (rect.width() < KXMinimumBoxWidth)
        rect = QRectF(x - 15, y - 15, KXMinimumBoxWidth, KXMinimumBoxWidth);
    const QRectF inset = p.adjusted(KXOutlineWidth, KXOutlineWidth, -KXOutlineWidth, -KXOutlineWidth);
    // Near an edge the box shrinks around its centre until it fits inside the photo less the
    // outline. With the pointer 20 points from that limit a box of 100 ends at 40, so the result
    // may be below the minimum width. The size tests end the loop for a point where nothing fits.
    while (!containsRect(inset, rect) && rect.width() >= 0 && rect.height() >= 0)
        rect.adjust(1, 1, -1, -1);
    return rect;
}

// Prefers a place 15 points above the face. A 200 by 60 popup for a face at (100, 300, 80, 80)
// goes to (40, 225); for a face at y 90 it would land at 15 and is held at 50. The right and lower
// limits are applied last, so they win when the popup does not fit.
QRectF KXSinglePhotoView::textTaggingFrame(const QSizeF &size, const QRectF &f, const QSizeF &viewSize)
{
    const double w = size.width(), h = size.height();
    double x = f.x() + f.width() / 2 - w / 2;
    double y = f.y() - h - 15;
    y = std::max(y, 50.0);
    x = std::max(x, 0.0);
    if (x + w > viewSize.width())
        x = viewSize.width() - w;
    if (y + h > viewSize.height())
        y = viewSize.height() - h;
    return QRectF(x, y, w, h);
}

// --- Boxes under the mouse and selected

BoxPtr KXSinglePhotoView::hoveredBox() const
{
    // The first box in the stack is the one hovered; the others lie under the same point.
    return m_hoverOverBoxStack.isEmpty() ? nullptr : m_hoverOverBoxStack.first();
}

QList<BoxPtr> KXSinglePhotoView::hoverOverBoxStack() const
{
    return m_hoverOverBoxStack;
}

void KXSinglePhotoView::removeAllItemsInHoverOverBoxStack()
{
    m_hoverOverBoxStack.clear();
}

// Finds the box whose buttons are live. A selection outranks hovering, even when none of the
// selected boxes is in this photo: the answer is then null, and the hovered box gets no buttons.
BoxPtr KXSinglePhotoView::controlBox() const
{
    if (!m_photo)
        return nullptr;
    const QList<BoxPtr> &selected = objectManager().selectedBoxes();
    if (!selected.isEmpty()) {
        // The last selected box of this photo is the one drawn last, with its controls on top.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it)
            if ((*it)->photo() == m_photo)
                return *it;
        return nullptr;
    }
    const BoxPtr hovered = hoveredBox();
    return hovered && hovered->photo() == m_photo ? hovered : nullptr;
}

void KXSinglePhotoView::selectBox(const BoxPtr &box)
{
    // While the rectangle of a new box is still set, the call just drops that rectangle and
    // selects nothing. endBoxCreation therefore clears it before selecting the finished box.
    if (!m_manualBBRect.isNull()) {
        m_manualBBRect = QRectF();
        return;
    }
    if (box) {
        // The selection is shared between views, so a view that is not the current one leaves it
        // as it is.
        if (isCurrentView()) {
            objectManager().clearSelectedBoxes();
            objectManager().selectBox(box);
        }
    } else {
        objectManager().clearSelectedBoxes();
    }
    setNeedsDisplay(true);
    orientBreadCrumb();
}

void KXSinglePhotoView::deselectAllBoxes()
{
    objectManager().clearSelectedBoxes();
    hideTextTagging();
    // Dropping the selection by hand pauses the tagger; selecting a box, drawing one or moving
    // through the filmstrip lets it go on.
    if (m_tagger)
        m_pauseTagger = true;
    m_currentlyChangingBox.reset();
    m_changedBox.reset();
    setNeedsDisplay(true);
    orientBreadCrumb();
}

QCursor KXSinglePhotoView::cursorForPoint(const QPointF &point) const
{
    // The arrow is the answer wherever cursorAtPoint finds no rectangle and leaves the variable
    // alone.
    QCursor cursor(Qt::ArrowCursor);
    cursorAtPoint(point, &cursor);
    return cursor;
}

void KXSinglePhotoView::resetCursorRects()
{
    if (!originalPresent())
        return;
    // With faces selected the pointer carries them over the whole view, and the shapes for drawing
    // below are not set up.
    if (!objectManager().selectedBoxes().isEmpty()) {
        addCursorRect(bounds(), KXPhotoView::cursorForHoldingTags(true));
        return;
    }
    if (!platform::UserDefaults::standardUserDefaults().boolForKey(ShowFacesKey))
        return;
    const QRectF p = photoRect();
    // The cross stands where a press drags out a new box, the other picture where a press puts
    // down a box of ready size. The test follows the one in startBoxCreation, so the two have to
    // change together.
    if (m_optionKey || !m_photo->hasBoxes())
        addCursorRect(p, QCursor(Qt::CrossCursor));
    else
        addCursorRect(p, imageCursor(QStringLiteral("red_box_cursor"), std::nullopt));
    for (const BoxPtr &box : m_photo->boxes())
        if (!box->trash())
            addCursorRect(integral(expandBoxRect(faceRect(box->faceScaleRect(), p))), QCursor(Qt::ArrowCursor));
}

// --- Mouse

static QPointF pointOf(const platform::View *view, const platform::Event &event)
{
    // A null view means that the point is given in window coordinates.
    return view->convertPointFromView(event.locationInWindow(), nullptr);
}

void KXSinglePhotoView::mouseDown(const platform::Event &event)
{
    // The handlers taking events do nothing but convert; the logic is in the functions that take
    // points, which call each other without needing an event.
    mouseDownAt(pointOf(this, event), event.modifierFlags());
}

void KXSinglePhotoView::mouseDragged(const platform::Event &event)
{
    mouseDraggedTo(pointOf(this, event));
}

void KXSinglePhotoView::mouseUp(const platform::Event &event)
{
    mouseUpAt(pointOf(this, event));
}

void KXSinglePhotoView::mouseMoved(const platform::Event &event)
{
    mouseMovedTo(pointOf(this, event));
}

void KXSinglePhotoView::mouseExited(const platform::Event &)
{
    // With the pointer outside the view no box may stay hovered, or it would keep its buttons.
    m_hoverOverBoxStack.clear();
    setNeedsDisplay(true);
}

void KXSinglePhotoView::scrollWheel(const platform::Event &event)
{
    scrollWheelBy(event.deltaX(), event.deltaY());
}

void KXSinglePhotoView::flagsChanged(const platform::Event &event)
{
    m_optionKey = event.modifierFlags() & platform::AlternateKeyMask;
    // The Option key decides between dragging out a box and placing one, so the pointer has to
    // change as the key goes down or up.
    discardCursorRects();
    resetCursorRects();
}

void KXSinglePhotoView::mouseMovedTo(const QPointF &point)
{
    m_mouseLocation = point;
    // During a gesture a plain motion counts as a drag, and the hover state stays as it was.
    if (m_gesture != Gesture::None) {
        mouseDraggedTo(point);
        return;
    }
    const BoxPtr previous = hoveredBox();
    const QRectF p = photoRect();
    // The hovered box's name is drawn under it: the box stays hovered while the pointer goes down to it.
    const bool stillUnder = previous
        && (expandBoxRect(faceRect(previous->faceScaleRect(), p)).contains(point) || isOnTagName(previous, point));
    // The faces' single view draws its boxes with the face boxes hidden too: they are hovered there as well.
    if (!m_photo || !facesShown())
        return;
    m_hoverOverBoxStack.clear();
    // Asked after the stack was emptied, so without a selection it is null. Near the control box
    // of a selection no other box gets hovered, which keeps overlapping neighbours from lighting
    // up over its buttons.
    const BoxPtr control = controlBox();
    const bool nearControl = !objectManager().selectedBoxes().isEmpty() && control
        && expandBoxRect(faceRect(control->faceScaleRect(), p)).contains(point);
    for (const BoxPtr &box : m_photo->boxes()) {
        // While the pointer is still at the hovered box, that box alone is kept, so hovering does
        // not jump between overlapping boxes. Once it has left, the former box is skipped and the
        // others are tested.
        if (box->trash() || (stillUnder ? box != previous : box == previous) || nearControl)
            continue;
        if (stillUnder || expandBoxRect(faceRect(box->faceScaleRect(), p)).contains(point))
            m_hoverOverBoxStack.append(box);
    }
    setNeedsDisplay(true);
}

// Tests from the most specific target to the least: the delete button, the resize corner, a box,
// then bare photo. m_mouseDown stays set when a gesture starts here and is cleared otherwise,
// because updateState holds back the bar while it is set.
void KXSinglePhotoView::mouseDownAt(const QPointF &point, unsigned flags)
{
    if (!originalPresent())
        return;
    m_mouseDown = true;
    m_mouseDownLocation = m_mouseLocation = m_lastPoint = point;
    m_optionKey = flags & platform::AlternateKeyMask;
    const QRectF p = photoRect();
    if (!facesShown()) {
        // With the boxes hidden a drag across the photo still marks a face that was missed; a plain click
        // makes no box (it stays under the smallest size).
        if (platform::View::mouseInRect(point, p, true)) {
            m_currentlyChangingBox.reset();
            startBoxCreation(point);
            return;
        }
        m_mouseDown = false;
        return;
    }
    // A press beside the photo clears the selection and starts nothing.
    if (!platform::View::mouseInRect(point, p, true)) {
        deselectAllBoxes();
        m_mouseDown = false;
        return;
    }
    // The box under the press is the hovered one, also when no motion came before the press (a click where the
    // pointer already was, or hovering that stopped with the window inactive).
    mouseMovedTo(point);
    // boxForPoint looks at the boxes alone; the name label and the wider zone with the buttons are
    // added by the steps below.
    BoxPtr b = m_photo->boxForPoint(point, p);
    const bool anySelected = !objectManager().selectedBoxes().isEmpty();
    const BoxPtr control = controlBox();
    // A click on the name drawn under a box is a click on that box.
    const bool onControlName = isOnTagName(control, point);
    if (!b && onControlName)
        b = control;
    const bool nearControl
        = control && (expandBoxRect(faceRect(control->faceScaleRect(), p)).contains(point) || onControlName);
    // In an overlap the control box wins: a press in its zone goes to it even when boxForPoint
    // finds a neighbour. Without a selection the control box is the hovered one, so the box that
    // is highlighted is the box that gets the press.
    if (anySelected) {
        if (b && b != control && nearControl)
            b = control;
    } else if (b) {
        b = control;
    }
    // Tested before any selecting, since the button reaches outside the face and may cover a
    // neighbour. Nothing is deleted yet; the button is just drawn pressed until the mouse goes up.
    if (control && deleteButtonRectForBox(control).contains(point)) {
        m_gesture = Gesture::Deleting;
        m_changedBox = control;
        m_deleteButtonRect = deleteButtonRectForBox(control);
        m_deleteButtonDown = true;
        displayRect(m_deleteButtonRect.adjusted(-10, -10, 10, 10));
        return;
    }
    if (control) {
        const QRectF resize = resizeButtonRectForBox(control);
        // Takes the lower-right half of the button's square. In (133, 133, 20, 20) the point (150,
        // 150) counts, as 17 >= 3, while (135, 136) does not, as 2 < 17, and is left for moving
        // the box.
        if (resize.contains(point) && point.x() - resize.left() >= resize.bottom() - point.y()) {
            m_gesture = Gesture::Resizing;
            m_currentlyChangingBox.reset();
            m_changedBox = control;
            // The unit rectangle is kept for the undo step, the one in view points as the base
            // from which changeBox computes each new place. The latter is measured from the
            // photo's corner, not the view's.
            m_changedBoxStartUnitRect = control->faceScaleRect();
            m_changedBoxStartRect = faceRect(control->faceScaleRect(), QRectF(QPointF(), p.size()));
            return;
        }
    }
    if (b && !objectManager().containsSelectedBox(b)) {
        // Holds in two cases: nothing is selected and the press is at the hovered box, or
        // something is selected and the press is away from it.
        if (nearControl != anySelected) {
            if (m_tagger)
                m_pauseTagger = false;
            // When the filmstrip lists boxes, the choice goes through it so that both show the
            // same face; otherwise the box is selected here.
            if (m_filmstrip && !m_filmstrip->fsObjects().isEmpty()
                && m_filmstrip->objectClass() == KXFilmstrip::ObjectClass::Box)
                m_filmstrip->objectWasSelected(b);
            else
                selectBox(b);
            hideTextTagging();
            // Remembering the box arms a move: the first drag after this press turns into
            // Gesture::Moving.
            m_currentlyChangingBox = b;
        }
    } else if (b) {
        if (m_tagger)
            m_pauseTagger = false;
        // A press on a box that is already selected keeps the selection and just arms the move.
        m_currentlyChangingBox = b;
    } else if (anySelected) {
        deselectAllBoxes();
    } else {
        m_currentlyChangingBox.reset();
        startBoxCreation(point);
        return;
    }
    m_mouseDown = false;
}

void KXSinglePhotoView::mouseDraggedTo(const QPointF &point)
{
    m_mouseLocation = point;
    switch (m_gesture) {
    case Gesture::Drawing:
        continueBoxCreation(point);
        return;
    case Gesture::Moving:
        moveBoxTo(point);
        return;
    case Gesture::Resizing:
        resizeBoxTo(point);
        return;
    case Gesture::Deleting:
        trackDeleteButton(point);
        return;
    case Gesture::None:
        break;
    }
    // No gesture yet: this is the first drag after a press. It becomes a move if the press armed
    // one, and otherwise does nothing.
    const BoxPtr box = controlBox();
    if (!originalPresent() || !facesShown() || m_currentlyChangingBox.expired() || !box)
        return;
    const QRectF p = photoRect();
    m_gesture = Gesture::Moving;
    m_mouseDown = true;
    m_changedBox = box;
    m_changedBoxStartUnitRect = box->faceScaleRect();
    m_changedBoxStartRect = faceRect(box->faceScaleRect(), QRectF(QPointF(), p.size()));
    // The distance from the box's corner to the press, so that the box does not jump to the
    // pointer. With the photo at (35, 60), the box at (400, 150) in it and a press at (445, 225),
    // the offset is (10, 15).
    m_grabOffset = (m_mouseDownLocation - p.topLeft()) - m_changedBoxStartRect.topLeft();
    moveBoxTo(point);
}

void KXSinglePhotoView::mouseUpAt(const QPointF &point)
{
    m_mouseLocation = point;
    const Gesture gesture = m_gesture;
    // Cleared before the finishing work, so that calls made from there find no gesture under way;
    // the copy says what to finish.
    m_gesture = Gesture::None;
    switch (gesture) {
    case Gesture::Drawing:
        // A box below the minimum width is dropped, which is how a plain click in drag mode leaves
        // nothing behind.
        if (m_manualBBRect.width() < KXMinimumBoxWidth) {
            const QRectF old = m_manualBBRect;
            m_manualBBRect = QRectF();
            setNeedsDisplayInRect(old.adjusted(-10, -40, 10, 40));
        } else {
            endBoxCreation();
        }
        break;
    case Gesture::Moving:
    case Gesture::Resizing:
        endBoxChanges(point, m_changedBox.lock());
        break;
    case Gesture::Deleting:
        endDeleteBox(point);
        break;
    case Gesture::None:
        break;
    }
    if (originalPresent() || gesture != Gesture::None)
        m_mouseDown = false;
    // Catches up with the bar and the message, which updateState left alone while the mouse was
    // down.
    if (gesture != Gesture::None)
        updateState();
}

// The wheel sizes a ready-made box while it is being placed; a box being dragged out gets its size
// from the pointer alone.
void KXSinglePhotoView::scrollWheelBy(double deltaX, double deltaY)
{
    if (m_gesture != Gesture::Drawing || m_dragMode)
        return;
    // Takes the axis with the larger whole part and keeps its sign. The box grows around its
    // centre, so a step of 3 adds 6 to its width and height.
    const double d = std::abs(std::trunc(deltaX)) >= std::abs(std::trunc(deltaY)) ? deltaX : deltaY;
    const QRectF candidate = m_manualBBRect.adjusted(-d, -d, d, d);
    m_minimumReached = true;
    const QRectF inset = photoRect().adjusted(KXOutlineWidth, KXOutlineWidth, -KXOutlineWidth, -KXOutlineWidth);
    // A step that would go below the minimum or past the photo's edge is refused as a whole, not
    // shortened.
    if (candidate.width() < KXMinimumBoxWidth || !containsRect(inset, candidate))
        return;
    const QRectF old = m_manualBBRect;
    m_manualBBRect = candidate;
    displayRect(old.united(candidate).adjusted(-10, -40, 10, 40));
}

// --- Drawing a new box

void KXSinglePhotoView::startBoxCreation(const QPointF &point)
{
    m_gesture = Gesture::Drawing;
    // Remembered for the whole gesture, because it makes the drag draw a box and later makes
    // endBoxCreation turn the boxes on.
    m_drawnWithBoxesHidden = !facesShown();
    m_dragMode = m_optionKey || !m_photo->hasBoxes() || m_drawnWithBoxesHidden;
    // Drag mode starts with an empty rectangle at the press. It counts as null, so drawRect shows
    // nothing until the drag has given it a size.
    m_manualBBRect = m_dragMode ? QRectF(point, QSizeF(0, 0)) : startBoxForPhotoRect(photoRect(), point);
    m_lastPoint = point;
    m_minimumReached = false;
    display();
}

void KXSinglePhotoView::continueBoxCreation(const QPointF &point)
{
    const QRectF p = photoRect();
    QRectF candidate = m_manualBBRect;
    if (m_dragMode) {
        if (m_optionKey || !m_photo->hasBoxes() || m_drawnWithBoxesHidden) {
            // Grows a square from its fixed top-left corner, using the smaller side. A box of 40
            // and a motion of (10, 4) give 50 and 44, so 44. The photo's right and lower edges cap
            // it, and dragging up or left past the start gives 0.
            double w = candidate.width() + (point.x() - m_lastPoint.x());
            double h = candidate.height() + (point.y() - m_lastPoint.y());
            w = std::min(w, p.right() - candidate.x());
            h = std::min(h, p.bottom() - candidate.y());
            double side = std::max(0.0, std::min(w, h));
            if (side >= KXMinimumBoxWidth)
                m_minimumReached = true;
            // Once the minimum has been reached, the box no longer shrinks below it; before that,
            // small sizes are allowed so that the drag can begin.
            if (m_minimumReached && side < KXMinimumBoxWidth)
                side = KXMinimumBoxWidth;
            candidate.setSize(QSizeF(side, side));
        } else {
            // Reached when Option is let go during the drag on a photo that has boxes: the box
            // keeps its size and moves with the pointer.
            candidate.translate(point - m_lastPoint);
        }
    } else {
        if (containsRect(p, candidate))
            candidate.translate(std::floor(point.x() - m_lastPoint.x()), std::floor(point.y() - m_lastPoint.y()));
        m_minimumReached = true;
    }
    // Moved on even when the new rectangle is refused below, so the next step measures just its
    // own motion.
    m_lastPoint = point;
    const QRectF inset = p.adjusted(KXOutlineWidth, KXOutlineWidth, -KXOutlineWidth, -KXOutlineWidth);
    if ((m_minimumReached && candidate.width() < KXMinimumBoxWidth) || !containsRect(inset, candidate))
        return;
    const QRectF old = m_manualBBRect;
    // Old and new places are drawn together, since the box may have left part of the old one.
    m_manualBBRect = candidate;
    displayRect(old.adjusted(-10, -40, 10, 40).united(candidate.adjusted(-10, -40, 10, 40)));
}

// Turns the drawn rectangle into a stored box, the reverse of faceRect: (435, 210, 100, 100) on a
// photo at (35, 60, 800, 600) becomes about (0.5, 0.25, 0.125, 0.167). mouseUpAt has already
// turned away boxes below the minimum width.
void KXSinglePhotoView::endBoxCreation()
{
    const QRectF p = photoRect();
    const QRectF r = m_manualBBRect;
    const QRectF unit((r.x() - p.x()) / p.width(), (r.y() - p.y()) / p.height(), r.width() / p.width(),
                      r.height() / p.height());
    const BoxPtr box = Box::createWithFaceScaleRect(unit, m_photo);
    // The face picture is made before the box is added to the library, so that whoever hears of
    // the new box finds it there.
    box->createImage();
    objectManager().addBoxToPhoto(box, m_photo);
    // A box drawn while the boxes were hidden would vanish at once: they show from now on.
    if (m_drawnWithBoxesHidden && !facesShown())
        platform::UserDefaults::standardUserDefaults().setBool(true, ShowFacesKey);
    m_hoverOverBoxStack.append(box);
    // Has to be cleared before selectBox below, which would otherwise just drop this rectangle and
    // leave the new face unselected.
    m_manualBBRect = QRectF();
    if (m_tagger)
        m_pauseTagger = false;
    if (m_filmstrip)
        m_filmstrip->objectWasSelected(box);
    // The box just drawn is the face the user means to name: it is selected, so that a name typed now goes to it,
    // also where the filmstrip lists photos or does not list the new face yet.
    if (!objectManager().containsSelectedBox(box))
        selectBox(box);
    display();
}

// --- Moving, resizing and deleting a box

void KXSinglePhotoView::changeBox(const std::function<QRectF(const QRectF &p, const QRectF &r)> &place)
{
    // The shared step behind moving and resizing. `place` gets the photo's rectangle and the box
    // as it was when the gesture began, and answers the new rectangle measured from the photo's
    // corner. Starting from the same rectangle each time keeps rounding errors from adding up.
    const BoxPtr box = m_changedBox.lock();
    if (!box)
        return;
    const QRectF p = photoRect();
    const QRectF oldFace = faceRect(box->faceScaleRect(), p);
    const QRectF oldLabel = tagNameStringRectForBox(box);
    // The new rectangle relative to the photo, in view points, made a unit rectangle.
    const QRectF placed = place(p, m_changedBoxStartRect);
    box->setFaceScaleRect(QRectF(placed.x() / p.width(), placed.y() / p.height(), placed.width() / p.width(),
                                 placed.height() / p.height()));
    QRectF area
        = oldFace.adjusted(-10, -40, 10, 40).united(faceRect(box->faceScaleRect(), p).adjusted(-10, -40, 10, 40));
    // The name can be wider than the box, so its old and new rectangles are added to the area;
    // otherwise parts of the old label would remain on screen.
    area = area.united(oldLabel.adjusted(-5, -5, 5, 5)).united(tagNameStringRectForBox(box).adjusted(-5, -5, 5, 5));
    displayRect(area);
}

void KXSinglePhotoView::moveBoxTo(const QPointF &point)
{
    changeBox([&](const QRectF &p, const QRectF &r) {
        double x = std::max(0.0, point.x() - p.x() - m_grabOffset.x());
        double y = std::max(0.0, point.y() - p.y() - m_grabOffset.y());
        // The upper limits come after the lower ones: on a photo 800 wide a box of 100 pulled to
        // 750 stops at 700.
        x = std::min(x, p.width() - r.width());
        y = std::min(y, p.height() - r.height());
        // On whole points, so that snapping the box at the end does not change its size.
        return QRectF(std::round(x), std::round(y), r.width(), r.height());
    });
}

void KXSinglePhotoView::resizeBoxTo(const QPointF &point)
{
    changeBox([&](const QRectF &p, const QRectF &r) {
        // The smaller of the two motions counts, so the box stays square. A box of 100 at (650,
        // 100) on a photo of 800 by 600, pulled by (80, 60), wants 160; the right edge allows 150,
        // so both sides become 150. The minimum width is applied last.
        const double d = std::min(point.x() - m_mouseDownLocation.x(), point.y() - m_mouseDownLocation.y());
        const double h = std::min(r.height() + d, p.height() - r.y());
        const double w = std::min(r.width() + d, p.width() - r.x());
        const double side = std::max(std::min(w, h), KXMinimumBoxWidth);
        return QRectF(r.x(), r.y(), side, side);
    });
}

void KXSinglePhotoView::endBoxChanges(const QPointF &point, const BoxPtr &box)
{
    m_changedBox.reset();
    if (!box)
        return;
    const QRectF p = photoRect();
    // Snaps the box to the whole points it was drawn at and stores those as fractions, so that the
    // saved face matches what was on screen.
    const QRectF f = faceRect(box->faceScaleRect(), p);
    box->setFaceScaleRect(QRectF((f.x() - p.x()) / p.width(), (f.y() - p.y()) / p.height(), f.width() / p.width(),
                                 f.height() / p.height()));
    // Each move and each resize is an undo step of its own; the face picture is cut again.
    objectManager().boxWasReshaped(box, m_changedBoxStartUnitRect);
    if (m_filmstrip)
        m_filmstrip->setNeedsDisplay(true);
    // If the pointer is no longer over the face, for instance after the box stopped at an edge,
    // the box must not stay hovered.
    if (!f.contains(point)) {
        m_hoverOverBoxStack.removeAll(box);
        setNeedsDisplay(true);
    }
    discardCursorRects();
    resetCursorRects();
}

void KXSinglePhotoView::trackDeleteButton(const QPointF &point)
{
    const bool inside = m_deleteButtonRect.contains(point);
    // Redraws just when the pointer crosses the button's edge, not at each motion.
    if (inside == m_deleteButtonDown)
        return;
    m_deleteButtonDown = inside;
    displayRect(m_deleteButtonRect.adjusted(-10, -10, 10, 10));
}

void KXSinglePhotoView::endDeleteBox(const QPointF &point)
{
    // The place of release decides: letting go outside the button raises it again, and the box
    // stays.
    trackDeleteButton(point);
    const BoxPtr box = m_changedBox.lock();
    m_changedBox.reset();
    if (!m_deleteButtonDown)
        return;
    m_deleteButtonDown = false;
    if (box) {
        // Hover and selection let go of the box before the delegate deletes it; `box` itself holds
        // it alive through the call.
        m_hoverOverBoxStack.removeAll(box);
        objectManager().clearSelectedBoxes();
        if (m_delegate)
            m_delegate->deleteBoxes({box});
    }
    m_currentlyChangingBox.reset();
    setNeedsDisplay(true);
}

// --- Keys

void KXSinglePhotoView::keyDown(const platform::Event &event)
{
    using namespace platform::keycode;
    const unsigned short code = event.keyCode();
    const bool command = event.modifierFlags() & platform::CommandKeyMask;
    const bool anySelected = !objectManager().selectedBoxes().isEmpty();
    KXTextTaggingView *popup = m_displayingTextTagging ? m_textTaggingView.data() : nullptr;
    if ((code == LeftArrow || code == RightArrow) && m_filmstrip) {
        m_pauseTagger = false;
        // Tells the filmstrip that the key is repeating for the length of this one step, and is
        // taken back right after it.
        m_filmstrip->setInputPending(event.isARepeat());
        if (code == LeftArrow)
            command ? m_filmstrip->pageBackward() : m_filmstrip->backward();
        else
            command ? m_filmstrip->pageForward() : m_filmstrip->forward();
        m_filmstrip->setInputPending(false);
        return;
    }
    // Return goes to the popup only while the original exists, so no name can be confirmed for a
    // missing photo; it is then swallowed further down.
    if (popup && ((code != Return && code != KeypadEnter) || originalPresent())) {
        switch (popup->popupKeyDown(event, m_tagViewDelegate, anySelected && originalPresent())) {
        case KXTextTaggingView::KeyResult::Close:
            hideTextTagging();
            return;
        case KXTextTaggingView::KeyResult::Handled:
            placeTextTagging();
            return;
        case KXTextTaggingView::KeyResult::NotHandled:
            break;
        }
    }
    if (code == ForwardDelete || code == Delete) {
        if (!popup && anySelected) {
            // A copy, because the list has to survive changes to the selection made while the
            // boxes are being deleted.
            const QList<BoxPtr> boxes = objectManager().selectedBoxes();
            for (const BoxPtr &box : boxes)
                m_hoverOverBoxStack.removeAll(box);
            if (m_delegate)
                m_delegate->deleteBoxes(boxes);
            objectManager().clearSelectedBoxes();
            setNeedsDisplay(true);
            // In the tagger, deleting a face moves straight on to the next one.
            if (m_tagger && m_filmstrip)
                m_filmstrip->selectNextObjectWithAnimation(false);
        }
        return;
    }
    if (code == Escape) {
        // Escape works in two steps: the first press clears the selection, the next leaves the
        // full-size view.
        if (anySelected)
            deselectAllBoxes();
        else if (m_delegate)
            m_delegate->menuItemExitFullSize();
        return;
    }
    if (code == Space && !popup) {
        if (m_delegate)
            m_delegate->menuItemExitFullSize();
        return;
    }
    if (code == Return || code == KeypadEnter || ((code == UpArrow || code == DownArrow) && popup))
        return;
    const int slot = SpeedDialSlots::slotForKeyCode(code);
    // With the popup up, a digit it has not used must not name a face through its slot, so slots
    // are looked at just without it.
    if (slot >= 0 && !popup) {
        if (const std::shared_ptr<Tag> tag = SpeedDialSlots::tagInSlot(slot)) {
            tagWithSlot(qint64(tag->tagId()));
            return;
        }
        // A slot whose tag was deleted or trashed names nothing: the user hears why, and no face changes.
        if (SpeedDialSlots::slotLostItsTag(slot) && anySelected) {
            SpeedDialSlots::showLostTagAlert(slot);
            return;
        }
    }
    if (originalPresent() && anySelected)
        handleTypedKey(event);
}

// Adds a printable character to the popup's text and answers whether it was used. Control
// characters and combinations with Command or Control are turned away, so shortcuts do not end up
// in a name.
bool KXSinglePhotoView::handleTypedKey(const platform::Event &event)
{
    const QString characters = event.characters();
    const unsigned flags = event.modifierFlags();
    if (!m_textTaggingView || characters.isEmpty() || !characters.at(0).isPrint()
        || (flags & (platform::CommandKeyMask | platform::ControlKeyMask)))
        return false;
    KXTextTaggingView *popup = m_textTaggingView;
    popup->setSelection(0);
    popup->setSlot(0);
    const bool accepted = popup->setTypingText(popup->typingText() + characters.left(1));
    if (m_displayingTextTagging) {
        // The popup may have grown with a longer name: placed again, it stays beside the face and in the view.
        if (accepted)
            placeTextTagging();
        else
            display();
        return true;
    }
    // A first character that is refused leaves the popup hidden.
    if (!accepted)
        return false;
    placeTextTagging();
    return true;
}

void KXSinglePhotoView::placeTextTagging()
{
    KXTextTaggingView *popup = m_textTaggingView;
    const QList<BoxPtr> &selected = objectManager().selectedBoxes();
    // Without a selected face there is nothing to place the popup by, so just the view is drawn
    // again.
    if (!popup || selected.isEmpty()) {
        display();
        return;
    }
    const QRectF f = faceRect(selected.first()->faceScaleRect(), photoRect());
    // Limits the width first; the placing below needs the size that results from it.
    popup->fitWithin(frame().width());
    const QRectF placed = textTaggingFrame(popup->frame().size(), f, frame().size());
    if (popup->superview() != this)
        addSubview(popup);
    popup->setFrame(placed);
    popup->setHidden(false);
    m_displayingTextTagging = true;
    display();
}

void KXSinglePhotoView::hideTextTagging()
{
    if (KXTextTaggingView::hidePopupOfView(m_textTaggingView, m_displayingTextTagging))
        display();
}

void KXSinglePhotoView::tagWithSlot(qint64 tagId)
{
    const TagPtr tag = std::dynamic_pointer_cast<Tag>(objectManager().tagForId(tagId));
    if (m_tagViewDelegate)
        m_tagViewDelegate->processSelectedBoxesForTag(tag);
    m_shouldDrawTagAssignBox = true;
    m_tagThatWasJustTagged = tag;
    setNeedsDisplay(true);
    // The timer is not kept, so it can outlive the view; the QPointer then makes it do nothing.
    QPointer<KXSinglePhotoView> self(this);
    platform::Clock::current().schedule(TagAssignBoxSeconds, [self] {
        if (self)
            self->closeTagAssignBox();
    });
}

void KXSinglePhotoView::closeTagAssignBox()
{
    m_shouldDrawTagAssignBox = false;
    setNeedsDisplay(true);
}

// Called once faces have been named. The tagger goes on to the next object and leaves the
// selection to the filmstrip; elsewhere the selection is cleared.
void KXSinglePhotoView::tagOperationCompleted()
{
    if (m_tagger) {
        if (m_filmstrip)
            m_filmstrip->selectNextObjectWithAnimation(false);
        return;
    }
    objectManager().clearSelectedBoxes();
    setNeedsDisplay(true);
}

void KXSinglePhotoView::deletePhoto()
{
    if (m_delegate)
        m_delegate->menuItemDeletePhoto();
}

void KXSinglePhotoView::copy()
{
    if (!m_photo)
        return;
    // The type is declared before the data is set. The paths are given as a list even though there
    // is one photo.
    platform::Pasteboard &board = platform::Pasteboard::general();
    board.declareTypes({platform::Pasteboard::filenamesType});
    board.setPropertyList(QVariantList {m_photo->imagePath()}, platform::Pasteboard::filenamesType);
}

std::optional<bool> KXSinglePhotoView::validateMenuItem(const QString &action) const
{
    if (action == QLatin1String("cut:") || action == QLatin1String("paste:") || action == QLatin1String("selectAll:")
        || action == QLatin1String("selectNone:"))
        return false;
    if (action == QLatin1String("copy:"))
        return bool(m_photo);
    return std::nullopt;
}

// --- Context menu

void KXSinglePhotoView::setMenus(std::shared_ptr<platform::Menu> photoMenu, std::shared_ptr<platform::Menu> boxMenu,
                                 std::shared_ptr<platform::Menu> tagMenu)
{
    // The view shares ownership of the three menus, which keeps the plain pointers from
    // menuForKind valid while one of them is open.
    m_photoMenu = std::move(photoMenu);
    m_boxMenu = std::move(boxMenu);
    m_tagMenu = std::move(tagMenu);
}

KXSinglePhotoView::MenuKind KXSinglePhotoView::menuKindForPoint(const QPointF &point)
{
    // Without the original there is no context menu, and the selection is left untouched.
    if (!originalPresent())
        return MenuKind::None;
    const QRectF p = photoRect();
    if (platform::View::mouseInRect(point, p, true)) {
        const BoxPtr box = m_photo->boxForPoint(point, p);
        // This query also changes the selection, as the menu's commands act on it. A right click
        // on bare photo, or with the boxes hidden, clears it; one on an unselected box selects
        // that box; one on a selected box keeps the whole group.
        if (!box || !facesShown()) {
            objectManager().clearSelectedBoxes();
            setNeedsDisplay(true);
        } else if (!objectManager().containsSelectedBox(box)) {
            if (m_filmstrip && !m_filmstrip->fsObjects().isEmpty()
                && m_filmstrip->objectClass() == KXFilmstrip::ObjectClass::Box)
                m_filmstrip->objectWasSelected(box);
            else
                selectBox(box);
        }
    }
    const QList<BoxPtr> &selected = objectManager().selectedBoxes();
    if (selected.isEmpty())
        return MenuKind::Photo;
    // The first selected box stands for the group when choosing between the two face menus.
    return selected.first()->isTagged() ? MenuKind::Tag : MenuKind::Box;
}

platform::Menu *KXSinglePhotoView::menuForKind(MenuKind kind) const
{
    switch (kind) {
    case MenuKind::Photo:
        return m_photoMenu.get();
    case MenuKind::Box:
        return m_boxMenu.get();
    case MenuKind::Tag:
        return m_tagMenu.get();
    case MenuKind::None:
        break;
    }
    return nullptr;
}

void KXSinglePhotoView::rightMouseDown(const platform::Event &event)
{
    // The kind is found first because that step selects the box under the pointer; the menu then
    // opens on the new selection. A kind without a menu opens nothing.
    if (platform::Menu *menu = menuForKind(menuKindForPoint(pointOf(this, event))))
        platform::Menu::popUpContextMenu(*menu, event, this);
}

// --- Drawing

void KXSinglePhotoView::strokeBoxPath(const QPainterPath &path, const QRectF &rect, BoxState state) const
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    QPainterPath halo;
    // The halo lies one outline width outside the box, and its corner radius grows by the same
    // amount, so the two curves stay parallel. It is stroked first, with the coloured outline over
    // it.
    const double r = KXRoundRectRadius + KXOutlineWidth;
    halo.addRoundedRect(rect.adjusted(-KXOutlineWidth, -KXOutlineWidth, KXOutlineWidth, KXOutlineWidth), r, r);
    context->setStrokeColor(haloColor(state));
    context->strokePath(halo, KXOutlineWidth);
    context->setStrokeColor(outlineColor(state));
    context->strokePath(path, KXOutlineWidth);
}

void KXSinglePhotoView::drawBox(const BoxPtr &box, BoxState state, const QRectF &p, bool drawElements) const
{
    if (isBeingCaptured())
        return;
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    const QRectF f = faceRect(box->faceScaleRect(), p);
    const QPainterPath path = box->bezierPathWithPhotoRect(p);
    // The box shows the photo undimmed.
    context->saveState();
    // Draws the photo once more, clipped to the face, over the dimming that drawRect has laid on
    // it. The state is saved before and restored after, since the clip would cut off the outline
    // and buttons drawn next.
    QPainterPath clip;
    clip.addRoundedRect(f, 7, 7);
    context->clipToPath(clip);
    drawInRect(m_photoImage, p, QRectF(), platform::CompositingOperation::SourceOver, 1.0f, m_photo->rotatedDegrees(),
               false, false, platform::Shadow(), false, 0, QColor());
    context->restoreState();
    if (!drawElements) {
        strokeBoxPath(path, f, state);
        return;
    }
    // Two clips cover everything but the corner. For a face at (100, 100, 50, 50) and a button of
    // 20 they are (97, 97, 56, 36) and (97, 133, 36, 20), which leaves out (133, 133, 20, 20).
    const QRectF e = f.adjusted(-2, -2, 2, 2);
    const QSizeF resize = m_resizeButtonImage ? m_resizeButtonImage.size() : QSizeF(20, 20);
    // The outline leaves out the corner where the resize control sits.
    for (const QRectF &part :
         {QRectF(e.x() - 1, e.y() - 1, e.width() + 2, e.height() + 2 - resize.height()),
          QRectF(e.x() - 1, e.bottom() + 1 - resize.height(), e.width() + 2 - resize.width(), resize.height())}) {
        context->saveState();
        context->clipToRect(part);
        strokeBoxPath(path, f, state);
        context->restoreState();
    }
    const platform::Image deleteImage = m_deleteButtonDown ? m_deleteButtonDownImage : m_deleteButtonImage;
    if (deleteImage) {
        // Only the corner of the sensitive area is used: the picture is drawn at its full size,
        // since the area is 5 points smaller and would squeeze it.
        const QRectF hit = deleteButtonRectForBox(box);
        deleteImage.drawInRect(QRectF(hit.topLeft(), deleteImage.size()), QRectF(),
                               platform::CompositingOperation::SourceOver, 1.0);
    }
    if (m_resizeButtonImage)
        m_resizeButtonImage.drawInRect(resizeButtonRectForBox(box), QRectF(),
                                       platform::CompositingOperation::SourceOver, 1.0);
}

void KXSinglePhotoView::drawBoxTagName(const BoxPtr &box) const
{
    if (!box->isTagged() || isBeingCaptured())
        return;
    const QString name = tagNameStringForBox(box);
    if (name.isEmpty())
        return;
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    const QRectF r = tagNameStringRectForBox(box);
    const double cx = r.x() + r.width() / 2;
    QPainterPath pill;
    pill.addRoundedRect(r, 4, 4);
    QPainterPath pointer;
    // A small triangle from the label's upper edge points to the face above. It begins 1 point
    // inside the label, so no gap shows between the two shapes.
    pointer.moveTo(cx - 5, r.y() + 1);
    pointer.lineTo(cx, r.y() - 4);
    pointer.lineTo(cx + 5, r.y() + 1);
    pointer.closeSubpath();
    context->setFillColor(QColor::fromRgbF(0, 0, 0, 0.8f));
    context->fillPath(pill);
    context->fillPath(pointer);
    context->drawText(name, labelAttributes(), QRectF(r.x() + 10, r.y() + 1, r.width(), r.height()));
}

void KXSinglePhotoView::drawMissingOriginalVeil(const QRectF &p) const
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    // A light and then a dark layer dull the photo. The darker rounded panel behind the message
    // uses the message view's own frame, so layoutMessage must have run before.
    context->setFillColor(QColor::fromRgbF(1, 1, 1, 0.2f));
    context->fillRect(p, platform::CompositingOperation::SourceOver);
    context->setFillColor(QColor::fromRgbF(0, 0, 0, 0.2f));
    context->fillRect(p, platform::CompositingOperation::SourceOver);
    QPainterPath behind;
    behind.addRoundedRect(m_photoNotFoundMessageContainerView->frame(), 10, 10);
    context->setFillColor(QColor::fromRgbF(0, 0, 0, 0.7f));
    context->fillPath(behind);
}

void KXSinglePhotoView::drawTagAssignBox() const
{
    if (!m_shouldDrawTagAssignBox)
        return;
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    const QSizeF size = frame().size();
    const QRectF square((size.width() - 80) / 2, (size.height() - 80) / 2, 80, 80);
    QPainterPath path;
    path.addRoundedRect(square, 20, 20);
    context->setFillColor(QColor::fromRgbF(0, 0, 0, 0.6f));
    context->fillPath(path);
    // The tag is held weakly: if it is gone by now, the dark box is drawn without a picture.
    if (const TagPtr tag = m_tagThatWasJustTagged.lock())
        drawTagInRect(tag->image(), Utilities::centerRect(QRectF(0, 0, 60, 60), square), false, true, true, true);
}

// Paints from back to front: the photo, the dimming, plain boxes, the hovered box, selected boxes,
// the box being drawn and the tag-assign box. Changing this order would change what covers what,
// and the buttons would no longer match the box that controlBox picks.
void KXSinglePhotoView::drawRect(const QRectF &dirtyRect)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context || !m_allowDrawRect)
        return;
    // Without a usable picture just the tag-assign box can appear, and the face boxes are left out
    // too.
    if (!m_photo || !m_photoImage || m_photoImage.size().isEmpty()) {
        drawTagAssignBox();
        return;
    }
    const QRectF p = photoRect();
    const QList<BoxPtr> &selected = objectManager().selectedBoxes();
    const bool anySelected = !selected.isEmpty();
    const bool exists = m_originalPresent;
    QPainterPath photoPath;
    // A selection forces the photo to be drawn even when the dirty part lies outside it, because
    // the dimming below needs the path this returns.
    if (dirtyRect.intersects(p) || anySelected) {
        context->setImageInterpolation(platform::ImageInterpolation::High);
        photoPath = drawInRect(
            m_photoImage, p, QRectF(), platform::CompositingOperation::SourceOver, 1.0f, m_photo->rotatedDegrees(),
            false, true, platform::Shadow {platform::Shadow::defaultColor(), QSizeF(5, -5), 5}, false, 0, QColor());
        if (exists && m_photo->shouldDrawQueuedForFacialDetectionOverlay())
            Utilities::drawQueuedForFacialDetectionOverlayInRect(p);
        if (!exists)
            drawMissingOriginalVeil(p);
    }
    if (facesShown() && m_photo->hasBoxes() && exists) {
        if (anySelected && !photoPath.isEmpty()) {
            // Everything dimmed but the first selected box, when it is one of this photo's.
            QPainterPath dim = photoPath;
            if (selected.first()->photo() == m_photo)
                dim.addPath(selected.first()->bezierPathWithPhotoRect(p));
            // Under the odd-even rule the area inside both paths is not filled, so the selected
            // face becomes a hole in the dimming. Other selected faces are brightened again by
            // drawBox.
            dim.setFillRule(Qt::OddEvenFill);
            context->setFillColor(QColor::fromRgbF(0, 0, 0, 0.6f));
            context->fillPath(dim);
        }
        const BoxPtr hovered = hoveredBox();
        auto touches = [&](const BoxPtr &box) {
            // The margin of 30 takes in the outline and the buttons, which reach past the face, so
            // a change at the edge still draws the box.
            return dirtyRect.intersects(faceRect(box->faceScaleRect(), p).adjusted(-30, -30, 30, 30));
        };
        for (const BoxPtr &box : m_photo->boxes()) {
            if (box->trash() || box == hovered || objectManager().containsSelectedBox(box) || !touches(box))
                continue;
            strokeBoxPath(box->bezierPathWithPhotoRect(p), faceRect(box->faceScaleRect(), p),
                          box->isTagged() ? Tagged : Untagged);
        }
        if (hovered && hovered->photo() == m_photo && touches(hovered)) {
            drawBoxTagName(hovered);
            // While faces are selected the buttons belong to the selection, so a hovered box gets
            // just its outline; without a selection it is drawn like a selected one, buttons
            // included.
            if (anySelected)
                drawBox(hovered, hovered->isTagged() ? Tagged : Untagged, p, false);
            else
                drawBox(hovered, Selected, p, true);
        }
        if (anySelected) {
            // Drawn in list order, so the last selected box of this photo ends on top, the same
            // one controlBox finds by searching backwards.
            for (const BoxPtr &box : selected) {
                if (box->photo() != m_photo || !touches(box))
                    continue;
                drawBoxTagName(box);
                drawBox(box, Selected, p, true);
            }
        }
    }
    // The new box has no halo, buttons or name yet and wears the colour of an untagged face.
    if (!m_manualBBRect.isNull() && dirtyRect.intersects(m_manualBBRect.adjusted(-2, -2, 2, 2))) {
        QPainterPath drawn;
        drawn.addRoundedRect(m_manualBBRect, KXRoundRectRadius, KXRoundRectRadius);
        context->setStrokeColor(outlineColor(Untagged));
        context->strokePath(drawn, KXOutlineWidth);
    }
    drawTagAssignBox();
}
