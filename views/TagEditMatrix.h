#pragma once

#include "DragMatrix.h"

#include <AnimationController.h>
#include <Box.h>
#include <Tag.h>

#include <QColor>
#include <QPointer>

#include <memory>

class KXTagAnimView;
class TagEditController;
namespace platform {
class Menu;
class ScrollView;
} // namespace platform

// The tag editor's grid of the edited tag's faces. A click makes a face the tag's picture; a drag puts a
// face elsewhere in the tag's order, or, let go outside the grid, removes it from the tag; Backspace, forward
// Delete and the context menu remove the selected face. The last face of a tag is never removed here.
//
// The grid shows only the faces that are not in the trash; every operation acts on the face a cell shows.
class TagEditMatrix : public DragMatrix, public AnimationController
{
    Q_OBJECT

public:
    static constexpr double KXRoundRectRadius = 5.0;
    static constexpr double DragThreshold = 5.0;
    static constexpr double RemovalDuration = 0.2;

    explicit TagEditMatrix(const QRectF &frame = QRectF());
    ~TagEditMatrix() override;

    void setController(TagEditController *controller) { m_controller = controller; }
    void setScrollView(platform::ScrollView *scrollView) { m_scrollView = scrollView; }

    // --- What the editor calls
    // The face the user selected last goes to the front of the tag's faces.
    void updateTagOrder();
    void clearSelectedIndex() { leftSubTagIndex = 0; }

    // --- Cells and faces
    int tagIndexForPoint(const QPointF &point) const;
    QRectF gridRectForIndex(unsigned index) const;
    // The faces the cells show, in cell order.
    QList<BoxPtr> shownFaces() const;
    int faceCount() const { return int(shownFaces().size()); }

    // --- Removing and moving faces; each answers the cell to select afterwards
    unsigned removeTagAtIndex(unsigned index, bool playAnimation, bool replacePrimaryIcon);
    void removeSelectedTag();
    void makeSelectedTagPrimary();
    // Moves the face of cell `from` into the gap before cell `gap` (the face count: after the last).
    void moveFace(int from, int gap);
    void unableToDeleteLastTagAlert();
    void playDeleteAnimation(unsigned index);

    // The selected cell after the face of cell `removed` left, with `remaining` faces left.
    static int selectionAfterRemoval(int removed, int selected, int remaining);
    // Where a face that moves from `from` into the gap before `gap` ends up among `count` faces; -1 when
    // it stays.
    static int destinationOfMove(int from, int gap, int count);
    static int selectionAfterMove(int from, int to, int selected);

    // --- Events
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void rightMouseDown(const platform::Event &event) override;
    void keyDown(const platform::Event &event) override;
    void keyUp(const platform::Event &event) override;
    void startDrag(const platform::Event &event) override;
    void draggedImageEndedAt(const QPointF &screenPoint, unsigned operation) override;
    bool performDragOperation(const platform::DraggingInfo &info) override;
    // Ends a drag of cell `dragSubTagIndex` at a point of the editor window: inside the scroll view it
    // moves the face to the marked gap, outside it removes the face.
    void dragEndedAtWindowPoint(const QPointF &windowPoint);

    void updateAnimation(float progress) override;

    unsigned leftSubTagIndex = 0;
    unsigned rightSubTagIndex = 0;
    unsigned dragSubTagIndex = 0;
    QPointF mouseDownPoint;
    bool isDragging = false;
    int animationType = 0;

    QColor selectedColor() const { return m_selectedColor; }
    platform::Menu *contextMenu() const { return m_menu.get(); }
    // The menu of a right click; none until it is handed one.
    void setContextMenu(std::shared_ptr<platform::Menu> menu) { m_menu = std::move(menu); }

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    TagPtr tag() const;
    bool inRange(int index) const { return index >= 0 && index < faceCount(); }
    void removeWithKey();
    void refreshEditor();

    QPointer<TagEditController> m_controller;
    QPointer<platform::ScrollView> m_scrollView;
    QColor m_selectedColor = QColor::fromRgbF(1.0f, 183.0f / 255.0f, 1.0f / 255.0f, 1.0f);
    double m_lineWidth = 2.0;
    KXTagAnimView *m_fadeOutView = nullptr;
    std::shared_ptr<platform::Menu> m_menu;
    // Whether the press being dragged began a drag of its icon.
    bool m_dragBegan = false;
};
