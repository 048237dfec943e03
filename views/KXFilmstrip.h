#pragma once

#include <Clock.h>
#include <ItemList.h>
#include <Record.h>
#include <View.h>

#include <QList>
#include <QPointer>

class KXSinglePhotoView;
class Photo;

namespace platform {
class Control;
}

// The strip of square cells under a single-photo view. Its objects are photos (the photo mode) or faces (the
// tagging view); the selected cell decides which photo the single-photo view shows and, in tagging mode, which
// face is selected there. The strip is exactly as wide as its cells and slides inside its clipping superview
// so that the selected cell stays in the middle.
class KXFilmstrip : public platform::View
{
    Q_OBJECT

public:
    enum class ObjectClass { None, Photo, Box };
    static constexpr int NotFound = 2147483647;
    // How long the shown photo waits after a navigation while further key presses keep coming.
    static constexpr double PendingInputDelay = 0.12;

    explicit KXFilmstrip(const QRectF &frame = QRectF());
    ~KXFilmstrip() override;

    bool acceptsFirstResponder() const override { return true; }

    KXSinglePhotoView *singlePhotoView() const;
    void setSinglePhotoView(KXSinglePhotoView *view);
    void setButtons(platform::Control *previous, platform::Control *next);

    // --- The list
    const ItemList &fsObjects() const { return m_fsObjects; }
    void setFsObjects(const ItemList &objects);
    // The bound list changed: takes the new list and, while the paired view is the current main view, keeps the
    // selection on the object it was on (or moves on to what is left).
    void arrangedObjectsChanged(const ItemList &objects);
    RecordPtr fsObject() const { return m_fsObject; }
    void setFsObject(const RecordPtr &object) { m_fsObject = object; }
    ObjectClass objectClass() const;
    static ObjectClass classOf(const RecordPtr &object);
    void setSearchSortPerformed(bool performed) { m_searchSortPerformed = performed; }

    // --- Selection and navigation
    int fsIndex() const { return m_fsIndex; }
    void setFsIndex(int index);
    void setFsIndexWithAnimation(int index, bool animate);
    void forward();
    void backward();
    void pageForward();
    void pageBackward();
    void selectNextObjectWithAnimation(bool animate);
    void objectWasSelected(const RecordPtr &object);
    // Further input is already waiting (a held arrow key): the next selection changes the shown photo only once
    // the input stops.
    void setInputPending(bool pending) { m_inputPending = pending; }

    // --- Geometry (the strip's own coordinates, origin at the bottom left)
    double fsGridSize() const { return m_fsGridSize; }
    int gridIndexForPoint(const QPointF &point) const;
    QRectF photoRectForIndex(int index) const;
    QPointF frameOriginForIndex(int index) const;
    // The number of whole cells the visible rectangle holds.
    int cellsPerPage() const;
    // The part of the strip its clipping superview shows.
    QRectF visibleRect() const;
    void windowDidResize();
    // The strip keeps its own width; a resized clip only recentres the selected cell.
    void resizeWithOldSuperviewSize(const QSizeF &oldSuperviewSize) override;
    // The slide's length for a move over that many cells.
    static double slideDuration(int cellsMoved);
    bool fsAnimating() const { return m_fsAnimating; }

    // --- Mouse and keys
    void mouseDown(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void mouseDownAt(const QPointF &point);
    void mouseUpAt(const QPointF &point);
    void keyDown(const platform::Event &event) override;

    static QString emptyMessage();

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    void slideTo(const QRectF &target, int cellsMoved);
    void showSelectedObject();
    void fitEmptyFrame();
    void drawEmptyMessage();
    void drawCell(int index);
    std::shared_ptr<Photo> shownPhoto() const;

    QPointer<KXSinglePhotoView> m_singlePhotoView;
    QPointer<platform::Control> m_prevButton;
    QPointer<platform::Control> m_nextButton;
    ItemList m_fsObjects;
    RecordPtr m_fsObject;
    int m_fsIndex = 0;
    double m_fsGridSize = 0;
    bool m_fsAnimating = false;
    bool m_searchSortPerformed = false;
    int m_mouseDownGridIndex = NotFound;
    bool m_inputPending = false;
    platform::Clock::TimerId m_pendingTimer = 0;
};
