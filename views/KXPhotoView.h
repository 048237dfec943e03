#pragma once

#include "FullQualityThumbCache.h"
#include "KXTextTaggingView.h"
#include "MUPhotoView.h"
#include "TaggingController.h"

#include <Box.h>
#include <Image.h>
#include <ObserverToken.h>
#include <Photo.h>
#include <Tag.h>

#include <QCache>
#include <QColor>
#include <QCursor>
#include <QPointer>
#include <QRegion>

#include <optional>

class ObjectManager;

// The base of the main window's grids: face boxes drawn over photos in colours that tell selected, named
// and unnamed faces apart, the library's box selection, two-speed drawing (the small stored pictures while
// the grid scrolls or resizes, full quality shortly after), naming the selected faces with the digit keys and
// the type-to-tag popup, deletion, copying file names and the picture of an empty grid.
class KXPhotoView : public MUPhotoView
{
    Q_OBJECT

public:
    static constexpr double KXOutlineWidth = 2.0;
    static constexpr double TagAssignBoxSeconds = 1.5;
    static constexpr double FullQualityDelay = 0.1;
    static constexpr double FullQualityStep = 0.01;

    explicit KXPhotoView(const QRectF &frame = QRectF());
    ~KXPhotoView() override;

    // --- Collaborators, given when the window is built
    TaggingController *tagViewDelegate() const { return m_tagViewDelegate; }
    void setTagViewDelegate(TaggingController *controller) { m_tagViewDelegate = controller; }
    KXTextTaggingView *textTaggingView() const { return m_textTaggingView; }
    void setTextTaggingView(KXTextTaggingView *popup);
    bool displayingTextTagging() const { return m_displayingTextTagging; }

    // --- Drawing settings
    QColor selectionColor() const { return m_selectionColor; }
    QColor faceBoxColor() const { return m_faceBoxColor; }
    QColor tagColor() const { return m_tagColor; }
    bool drawBoxes() const { return m_drawBoxes; }
    void setDrawBoxes(bool draw);
    bool rounded() const { return m_rounded; }
    void setEmptyImage(const platform::Image &image) { m_emptyImage = image; }
    platform::Image emptyImage() const { return m_emptyImage; }

    // --- Geometry
    QRectF unrotatedPhotoRectForIndex(qsizetype index) const;
    QRectF photoRectForIndex(qsizetype index) const override;
    QRectF clickedBoxRect() const { return m_clickedBoxRect; }
    void setClickedBoxRect(const QRectF &rect) { m_clickedBoxRect = rect; }

    // Where the popup goes: under the clicked face box (inside the bounds, else centred in the visible
    // rectangle), or above the mouse-down point in the middle of the grid.
    static QRectF textTaggingFrame(const QSizeF &popupSize, const QRectF &clickedBoxRect, const QRectF &bounds,
                                   const QRectF &visibleRect, const QPointF &mouseDownPoint);

    // --- Two speeds
    virtual double sizeToUseFastImages() const { return 0.0; }
    // A query without side effects.
    bool useFastImages() const;
    bool allowFastImages() const { return m_allowFastImages; }
    // Busy: scrolling or a picture-size change; a pass while busy draws the stored small pictures.
    bool isBusy() const;
    // After a fast pass: the full-quality pass follows 0.1 s later, a row more every 0.01 s.
    void scheduleFullQualityPass();
    void drawFullQualityThumbs();
    void kxScrollerEndedScrolling(KXScroller *scroller) override;
    void scrollWheel(const platform::Event &event) override;
    // Nothing on screen will change by itself any more: the grid has drawn, no scrolling or resizing is
    // under way, no full-quality pass is waiting and no cell waits for a picture on its way.
    bool isDrawingSettled() const;

    void setPhotosArray(const Items &items) override;

    // Keeps the first selected cell in view (else the centre cell) in the middle of the view.
    void setPhotoSize(double size) override;

    // --- Face boxes (the library's selection)
    void selectBox(const BoxPtr &box, const QRectF &photoRect);
    void deselectBox(const BoxPtr &box);
    void selectNone() override;

    // --- Deletion and commands
    virtual void deleteBackward();
    void removeBoundingBoxes(const QList<BoxPtr> &boxes);
    void removePhotosAtIndexes(const IndexSet &indexes);
    void copy();
    // Menu validation of the grid's own commands ("cut:", "copy:", "paste:", "selectNone:", "selectAll:");
    // other actions answer std::nullopt and go to the next responder.
    std::optional<bool> validateMenuItem(const QString &action) const;

    // --- Keys
    void keyDown(const platform::Event &event) override;
    void hideTextTagging();
    // Places the shown type-to-name popup by the clicked face, as wide as its rows and the visible grid allow.
    void placeTextTagging();
    bool shouldDrawTagAssignBox() const { return m_shouldDrawTagAssignBox; }
    TagPtr tagThatWasJustTagged() const { return m_tagThatWasJustTagged.lock(); }
    void closeTagAssignBox();

    // The cursor while faces are picked up.
    static QCursor cursorForHoldingTags(bool holding);

protected:
    void drawRect(const QRectF &dirtyRect) override;
    // One drawing pass of the photo and face grids: the base's background, every cell of the dirty
    // rectangle at the speed the moment allows (drawCell(index, fullQuality) answers whether it drew a
    // stored small picture), then the tag-assign box. A pass that drew small pictures schedules the
    // full-quality one. A pass started while one is under way draws nothing.
    void drawCellsInTwoSpeeds(const QRectF &dirtyRect, FullQualityThumbCache &cache,
                              const std::function<bool(qsizetype index, bool fullQuality)> &drawCell);
    // Called once a drawing pass, before the background: the part of the visible area that the cells of
    // `range` fill themselves, background included, which the background fill leaves out.
    virtual QRegion areaFilledByCells(const GridGeometry::IndexRange &) { return {}; }
    void drawBoxesForPhoto(const PhotoPtr &photo, const QRectF &photoRect);
    // A record's small stored picture, ready to draw: read from the library's store once and kept (within
    // a bound) until the content changes, so that a scroll step reads the store only for the cells it
    // uncovers.
    QImage fastImage(qint64 identifier, const std::function<platform::BitmapImageRep()> &fetch);
    // The record's small picture was made again: the next fastImage reads it anew.
    void forgetFastImage(qint64 identifier) { m_fastImages.remove(identifier); }
    void drawTagAssignBox();
    // A visible cell drew a stand-in (the "loading" mark or a small picture) for a picture that is being
    // read and will be drawn again when it arrives.
    virtual bool picturesOnTheirWay() const { return false; }
    // The library's box selection changed (only while this grid is the current view).
    virtual void selectedBoxesChanged();
    virtual bool isCurrentView() const;
    // Whether the typed key may reach the popup.
    virtual bool typingAllowed() const;
    ObjectManager &objectManager() const;

    bool m_allowFastImages = true;
    bool m_drawBackground = true;
    bool m_rounded = false;
    bool m_outlined = true;
    QRectF m_clickedBoxRect;

private:
    // The background over the visible rectangle, less what the cells fill themselves.
    void fillBackground(const QRegion &filledByCells);
    void waitForFullQualityPass(double seconds);
    void tagWithSlot(qint64 tagId);
    bool handlePopupKey(const platform::Event &event);

    QColor m_selectionColor;
    QColor m_faceBoxColor;
    QColor m_tagColor;
    bool m_drawBoxes = false;
    platform::Image m_emptyImage;
    TaggingController *m_tagViewDelegate = nullptr;
    QPointer<KXTextTaggingView> m_textTaggingView;
    bool m_displayingTextTagging = false;
    bool m_inDrawRect = false;
    QCache<qint64, QImage> m_fastImages {16 * 1024}; // cost in KiB
    platform::Clock::TimerId m_fullQualityTimer = 0;
    bool m_fullQualityWaits = false; // the timer is the wait before the pass, not one of its steps
    double m_fullQualityDue = 0; // when the wait ends, on the clock's monotonic seconds
    int m_fullQualityRows = 0;
    bool m_shouldDrawTagAssignBox = false;
    std::weak_ptr<Tag> m_tagThatWasJustTagged;
    platform::ObserverToken m_selectedBoxesToken;
    platform::ObserverToken m_showFacesToken;
};
