#pragma once

#include "FacePictureRequests.h"
#include "FaceSuggestionMarks.h"
#include "KXPhotoView.h"

#include <CachedDrawing.h>
#include <Menu.h>

// The face grid: one rounded face picture per face still waiting for a name. Its selection of cells is the
// library's selection of boxes at every step: a click, a key or a menu that changes one changes the other.
// It starts no drags; the faces are named with the digit keys, by typing or through the menu.
class BoxView : public KXPhotoView
{
    Q_OBJECT

public:
    static constexpr double KXFastBoxMaxSize = 48.0;

    explicit BoxView(const QRectF &frame = QRectF());

    double sizeToUseFastImages() const override { return KXFastBoxMaxSize + 10.0; }
    double topPadding() const override { return KXGridViewPadding; }
    void setPhotosArray(const Items &items) override;
    void changePhotosArray(const GridItemsChange &change) override;
    // Whether the grid lists the face: it waits for a name (no tag, not in the trash, its picture made).
    static bool isWaitingForName(const BoxPtr &box);
    // Moves these faces, whose tag changed, in or out of the list (which holds the waiting faces in the
    // library's order). Answers false, changing nothing, when the list must be made anew instead.
    virtual bool followRenamedBoxes(const QList<BoxPtr> &boxes);
    QRectF photoRectForIndex(qsizetype index) const override;
    QRectF adjustScroll(const QRectF &proposedVisibleRect) const override;
    platform::Image cachedFullQualityThumbForBoxId(qint64 boxId) const { return m_cache.imageForId(boxId); }

    void mouseDownAt(const QPointF &point, unsigned modifierFlags, int clickCount) override;
    void mouseDraggedTo(const QPointF &) override { }
    void mouseUpAt(const QPointF &point, unsigned modifierFlags) override;
    void rightMouseDown(const platform::Event &event) override;
    // Selects as a click does; answers whether the grid's menu shows.
    bool showsMenuForPoint(const QPointF &point, unsigned modifierFlags);
    void setMenu(std::shared_ptr<platform::Menu> menu) { m_menu = std::move(menu); }
    std::shared_ptr<platform::Menu> menu() const { return m_menu; }

    void keyDown(const platform::Event &event) override;
    void selectAll() override;
    void performMove(GridSelection::Move move) override;
    void deleteBackward() override;
    void resetCursorRects() override;

    // The frame overlay scaled to the cell, made once per picture size.
    platform::Image resizedBoxOverlayImage();
    // The text shown over a selected face whose photo exists.
    static QString readyToTagText() { return QStringLiteral("Ready\nto\nTag"); }

    // The suggestions drawn over the faces: the controller gives them their source and answers.
    FaceSuggestionMarks &suggestionMarks() { return m_marks; }
    // Confirms or rejects what is offered on the selected faces (Alt+Return and Alt+Backspace, and the menu);
    // answers whether any selected face had an offer.
    bool answerSelectedSuggestions(FaceSuggestionMarks::Answer answer);
    bool selectionHasSuggestions() const;

    int lastPassFastCount() const { return m_fastCount; }
    bool picturesOnTheirWay() const override { return m_pictures.waiting(); }

protected:
    // The change that brings a list of waiting faces, in the library's order, up to date when these faces' tags
    // changed; nothing when the list must be made anew.
    static std::optional<GridItemsChange> waitingFacesChange(const Items &items, const QList<BoxPtr> &boxes);
    void drawRect(const QRectF &dirtyRect) override;
    platform::Image itemImage(const Item &item) const override;
    double bookmarkScrollY(qsizetype index) const override;
    void selectedBoxesChanged() override;
    bool typingAllowed() const override;

private:
    void drawBoxAtIndex(qsizetype index, bool fullQuality);
    void drawRoundedFace(const QImage &picture, const QRectF &cell, bool exists);
    void drawSelectionForRect(const QRectF &cell, bool exists);
    static double cornerRadiusForCell(const QRectF &cell) { return cell.width() * 0.0666667 + 2.0; }
    void drawSelectedBoxTextForRect(const QRectF &rect);
    BoxPtr boxAt(qsizetype index) const;
    void selectBoxesOfCells(const IndexSet &cells);
    bool answerSuggestionAt(const QPointF &point);

    FullQualityThumbCache m_cache;
    // The cells as drawn, per picture, state and cell size.
    platform::CachedDrawing m_cells {32 * 1024};
    FacePictureRequests m_pictures;
    platform::Image m_fullSizeBoxOverlayImage;
    platform::Image m_resizedBoxOverlayImage;
    double m_resizedBoxOverlayImageSize = 0;
    int m_fastCount = 0;
    std::shared_ptr<platform::Menu> m_menu;
    FaceSuggestionMarks m_marks;
};
