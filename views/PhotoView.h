#pragma once

#include "CellFrameCache.h"
#include "FastImageReader.h"
#include "KXPhotoView.h"

#include <Menu.h>

#include <vector>

// The main photo grid: each photo drawn turned by its rotation with its face boxes and overlay, joined to
// its event's band under the "Event" sort. A click selects photos or, on a drawn face box, face boxes (the
// library's selection): never both. Photos drag out as a list of identifiers.
class PhotoView : public KXPhotoView
{
    Q_OBJECT

public:
    static constexpr double KXFastPhotoMaxSize = 48.0;

    enum class MenuKind { None, Photo, PhotoImageNotFound, Box, Tag };

    explicit PhotoView(const QRectF &frame = QRectF());

    double sizeToUseFastImages() const override { return KXFastPhotoMaxSize + 15.0; }
    double topPadding() const override { return m_phoobarPadding; }
    bool isPhotoSelectedAtIndex(qsizetype index) const override;
    bool areBoxesSelected() const { return m_areBoxesSelected; }
    QRectF adjustScroll(const QRectF &proposedVisibleRect) const override;

    platform::Image cachedFullQualityThumbForPhotoId(qint64 photoId) const { return m_cache.imageForId(photoId); }
    void setNeedsDisplayForPhoto(const PhotoPtr &photo);
    void setPhotosArray(const Items &items) override;
    // The small stored pictures drawn while scrolling, read ahead of the scroll on a thread of their own.
    FastImageReader &fastPictures() { return m_fastPictures; }

    void mouseDownAt(const QPointF &point, unsigned modifierFlags, int clickCount) override;
    void mouseDraggedTo(const QPointF &point) override;
    void mouseUpAt(const QPointF &point, unsigned modifierFlags) override;
    void rightMouseDown(const platform::Event &event) override;
    // Selects what lies under the point as a click does, then names the menu to show.
    MenuKind menuKindForPoint(const QPointF &point, unsigned modifierFlags);
    // The four context menus, built by the controller.
    void setMenus(std::shared_ptr<platform::Menu> photoMenu, std::shared_ptr<platform::Menu> photoMenuImageNotFound,
                  std::shared_ptr<platform::Menu> boxMenu, std::shared_ptr<platform::Menu> tagMenu);
    std::shared_ptr<platform::Menu> menuForKind(MenuKind kind) const;

    void keyDown(const platform::Event &event) override;
    void resetCursorRects() override;

    // Counts of the last drawing pass (for tests and the benchmark).
    struct PassStats
    {
        int fast = 0;
        int full = 0;
        int missing = 0;
        int waiting = 0; // of the missing: their picture was on its way
    };
    PassStats lastPassStats() const { return m_stats; }

protected:
    void drawRect(const QRectF &dirtyRect) override;
    platform::Image itemImage(const Item &item) const override;
    double bookmarkScrollY(qsizetype index) const override;
    void selectedBoxesChanged() override;
    bool picturesOnTheirWay() const override;
    QRegion areaFilledByCells(const GridGeometry::IndexRange &range) override;

private:
    void updateTopPadding() override;
    bool topPaddingIsStale() const override { return wantedTopPadding() != m_phoobarPadding; }
    double wantedTopPadding() const;
    void drawPhotoAtIndex(qsizetype index, bool fullQuality);
    // Where a cell and its picture lie, and whether the cell draws its background and outline as one frame.
    struct CellPlace
    {
        PhotoPtr photo;
        QRectF cell, unrotated, drawn;
        bool framed = false;
    };
    CellPlace placeOfCell(qsizetype index) const;
    // Whether the cell draws its background and outline as one frame in this pass.
    bool drawsOwnFrame(qsizetype index, const QRectF &cell, const QRectF &unrotated, const QRectF &drawn) const;
    void drawEventOutlineForIndex(qsizetype index, const QRectF &gridRect);
    BoxPtr clickedBox(qsizetype index, const QPointF &point) const;
    double smallestAspectRatioFrom(qsizetype first, qsizetype count) const;
    // Asks for the pictures of the visible cells that are not ready, then those of the next screen in the
    // direction of the scroll and a few rows behind.
    void readAhead();
    void picturesArrived(const QList<qint64> &identifiers);
    void observeOwnSelection();

    bool m_areBoxesSelected = false;
    double m_phoobarPadding = KXGridViewPadding;
    bool m_sortByEvent = false;
    FullQualityThumbCache m_cache;
    CellFrameCache m_frames;
    // This pass draws on whole device pixels over an opaque background: unselected cells draw their frames.
    bool m_framesThisPass = false;
    // The places of this pass's cells, from m_placesFrom on, found once for the background and the cells.
    std::vector<CellPlace> m_places;
    qsizetype m_placesFrom = 0;
    FastImageReader m_fastPictures;
    // The photos whose cells drew the "loading" mark for a picture that was not read yet.
    QSet<qint64> m_waiting;
    // The cells whose pictures were last asked for, and the layout they were asked for in.
    struct ReadAheadWindow
    {
        const void *items = nullptr;
        qsizetype count = 0, columns = 0;
        QSizeF cell;
        double photoSize = 0;
        qsizetype first = 0, last = -1;
        bool sameLayout(const ReadAheadWindow &other) const
        {
            return items && items == other.items && count == other.count && columns == other.columns
                && cell == other.cell && photoSize == other.photoSize;
        }
    };
    ReadAheadWindow m_readAhead;
    double m_lastVisibleTop = -1;
    bool m_scrollingUp = false;
    PassStats m_stats;
    std::shared_ptr<platform::Menu> m_photoMenu, m_photoMenuImageNotFound, m_boxMenu, m_tagMenu;
    platform::ObserverToken m_ownSelectionToken;
};
