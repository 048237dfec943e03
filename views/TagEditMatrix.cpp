/*
 * Shows the edited tag's faces as a grid and turns clicks, keys, menu choices and drags into a new
 * main picture, a removal or a new order. Cells are numbered row by row over shownFaces, which
 * leaves out trashed boxes, so moves first look up a face's place in the tag's whole list. Between
 * events leftSubTagIndex holds the selected face, rightSubTagIndex the one the context menu acts
 * on and dragSubTagIndex the one being dragged. The tag comes from the controller on each call,
 * and after a removal or move refreshEditor has the controller lay out the grid and fill the form
 * again.
 */
#include "TagEditMatrix.h"

#include "KXTagAnimView.h"
#include "TagEditController.h"

#include <AlertPanel.h>
#include <Animator.h>
#include <DragService.h>
#include <GraphicsContext.h>
#include <Menu.h>
#include <ObjectManager.h>
#include <Pasteboard.h>
#include <ScrollView.h>
#include <Window.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

TagEditMatrix::TagEditMatrix(const QRectF &frame)
    : DragMatrix(frame)
{
    // A drag's insertion mark gets the same colour as the outline round the selected face.
    setInsertColor(m_selectedColor);
}

TagEditMatrix::~TagEditMatrix() = default;

// Null without a controller, which is also the state after the controller has gone; the editing
// methods then do nothing.
TagPtr TagEditMatrix::tag() const
{
    return m_controller ? m_controller->selectedTag() : nullptr;
}

// Keeps the order of the tag's box list, so a position here is also a cell number. The list is
// built anew on each call; one fetched before a removal or move no longer matches the cells.
QList<BoxPtr> TagEditMatrix::shownFaces() const
{
    QList<BoxPtr> faces;
    if (const TagPtr edited = tag())
        for (const BoxPtr &box : edited->boxList())
            if (box && !box->trash())
                faces.append(box);
    return faces;
}

// With 5 columns, row 2 and column 3 give 2 * 5 + 3 = 13, and a point on no cell gives -1. The
// answer may also be a blank cell after the last face, so callers test it before using it.
int TagEditMatrix::tagIndexForPoint(const QPointF &point) const
{
    int row = 0, column = 0;
    if (!getRowColumnForPoint(point, &row, &column))
        return -1;
    return row * numberOfColumns() + column;
}

// The reverse of tagIndexForPoint: 13 with 5 columns is row 2, column 3. Counting at least one
// column avoids a division by zero while the grid is empty.
QRectF TagEditMatrix::gridRectForIndex(unsigned index) const
{
    const int columns = std::max(numberOfColumns(), 1);
    return cellFrameAtRowColumn(int(index) / columns, int(index) % columns);
}

// --- Pure rules

int TagEditMatrix::selectionAfterRemoval(int removed, int selected, int remaining)
{
    // When the selected face itself goes, the one after it moves into its index, or the last is
    // taken: removing 4 with 4 remaining gives 3. The inner maximum keeps the upper bound at 0
    // when nothing remains, since clamp needs bounds in order.
    if (removed == selected)
        return std::clamp(removed, 0, std::max(remaining - 1, 0));
    // Faces after the removed one close up by one: removing 1 while 3 is selected gives 2. A
    // selection before it stays.
    return removed < selected ? selected - 1 : selected;
}

// A gap is a place between faces: 0 lies before the first, count after the last. The gaps on
// either side of the face leave it where it is, which gives -1. Going forward, taking the face out
// shifts the rest, so from 1 to gap 4 it lands at 3; going back, from 4 to gap 1, it lands at 1.
int TagEditMatrix::destinationOfMove(int from, int gap, int count)
{
    if (gap == from || gap == from + 1)
        return -1;
    const int to = gap > from ? gap - 1 : gap;
    return std::min(to, count - 1);
}

// Keeps the same face selected. Moving 0 to 3 shifts a selected 2 down to 1, moving 3 to 0 shifts
// it up to 3, and a selection outside the stretch moved over stays.
int TagEditMatrix::selectionAfterMove(int from, int to, int selected)
{
    if (selected == from)
        return to;
    if (from < selected && to >= selected)
        return selected - 1;
    if (from > selected && to <= selected)
        return selected + 1;
    return selected;
}

// --- Removing and moving

unsigned TagEditMatrix::removeTagAtIndex(unsigned index, bool playAnimation, bool replacePrimaryIcon)
{
    const TagPtr edited = tag();
    const QList<BoxPtr> faces = shownFaces();
    // Without a tag or such a face the index is handed back unchanged, so callers can store the
    // answer either way.
    if (!edited || int(index) >= faces.size())
        return index;
    // The fade runs only where it can be seen.
    playAnimation = playAnimation && window() && window()->isVisible();
    if (playAnimation) {
        m_fadeOutView = new KXTagAnimView(gridRectForIndex(index));
        m_fadeOutView->setImage(imageAt(int(index)));
        m_fadeOutView->setAlpha(1.0);
        m_fadeOutView->useScaling(true);
        addSubview(m_fadeOutView);
    }
    // The cell is emptied beneath the fading copy; otherwise the picture would fade away and still
    // be there.
    setImageAt(int(index), QImage());
    displayIfNeeded();
    if (playAnimation) {
        // updateAnimation acts only while this is 1, so it is set just for the length of the fade.
        animationType = 1;
        Animator animator(RemovalDuration, platform::Animation::Linear);
        animator.setFrameRate(30);
        animator.setAnimationController(this);
        animator.startAnimation();
        animationType = 0;
        delete m_fadeOutView;
        m_fadeOutView = nullptr;
    }
    // The list fetched at the start still gives the face that was asked for; what remains is read
    // anew afterwards.
    ObjectManager::sharedManager().removeBoxFromTag(faces.at(index), edited, nullptr);
    const QList<BoxPtr> left = shownFaces();
    // The following face has moved into this index already. Only when the end was removed does it
    // step back: removing 4 out of 0 to 4 gives 3.
    if (int(index) >= left.size())
        index = unsigned(std::max<qsizetype>(left.size() - 1, 0));
    if (replacePrimaryIcon && int(index) < left.size())
        edited->setKeyBox(left.at(index));
    refreshEditor();
    return index;
}

// The grid is laid out for the new number of faces before the form shows the tag again.
// updateIconGrid also runs the automatic-sharing rule.
void TagEditMatrix::refreshEditor()
{
    setNeedsDisplay(true);
    if (m_controller) {
        m_controller->updateIconGrid();
        m_controller->notifyObservers();
    }
}

// Fades out, the reverse of the controller's cross-fade: progress 0.25 leaves an opacity of 0.75.
void TagEditMatrix::updateAnimation(float progress)
{
    if (animationType != 1 || !m_fadeOutView)
        return;
    m_fadeOutView->setAlpha(1.0 - progress);
    m_fadeOutView->display();
}

// Acts on the face under the context menu, which needn't be the selected one. Removing the
// selected face makes its successor the main picture; removing another leaves the main picture and
// only adjusts the index.
void TagEditMatrix::removeSelectedTag()
{
    const TagPtr edited = tag();
    if (!edited || !inRange(int(rightSubTagIndex)))
        return;
    if (edited->boxCount() <= 1) {
        unableToDeleteLastTagAlert();
        return;
    }
    const unsigned removed = rightSubTagIndex;
    const bool selected = removed == leftSubTagIndex;
    const unsigned answer = removeTagAtIndex(removed, true, selected);
    // selectionAfterRemoval takes the number of faces left, so this has to follow the removal.
    leftSubTagIndex
        = selected ? answer : unsigned(selectionAfterRemoval(int(removed), int(leftSubTagIndex), faceCount()));
}

void TagEditMatrix::makeSelectedTagPrimary()
{
    if (!tag() || !inRange(int(rightSubTagIndex)))
        return;
    // The face keeps its place for now. With the index stored here, updateTagOrder brings it to
    // the front on OK, Previous or Next.
    leftSubTagIndex = rightSubTagIndex;
    if (m_controller)
        m_controller->changePrimaryIconUsingIndex(rightSubTagIndex);
}

void TagEditMatrix::moveFace(int from, int gap)
{
    const TagPtr edited = tag();
    const QList<BoxPtr> faces = shownFaces();
    if (!edited || from < 0 || from >= faces.size())
        return;
    const int to = destinationOfMove(from, std::clamp(gap, 0, int(faces.size())), int(faces.size()));
    if (to < 0)
        return;
    // The gap in the tag's whole list of faces: before the face shown at the gap, or at the end.
    const QList<BoxPtr> all = edited->boxList();
    // Say the whole list is A, T, B, C with T in the trash, so A, B, C are shown. Dragging C to
    // gap 1 gives from 2 among the shown faces, but fromAll 3 and gapAll 2, which is just before
    // B.
    const int fromAll = int(all.indexOf(faces.at(from)));
    const int gapAll = gap < faces.size() ? int(all.indexOf(faces.at(gap))) : int(all.size());
    edited->moveBoxFromIndex(fromAll, gapAll);
    // Uses the landing place among the shown faces, since leftSubTagIndex counts those and not the
    // whole list.
    leftSubTagIndex = unsigned(selectionAfterMove(from, to, int(leftSubTagIndex)));
    clearDragDestinationMembers();
    refreshEditor();
}

void TagEditMatrix::unableToDeleteLastTagAlert()
{
    platform::AlertPanel alert;
    alert.setMessageText(QCoreApplication::translate("TagEditMatrix", "Unable to remove last face..."));
    alert.addButtonWithTitle(QCoreApplication::translate("TagEditMatrix", "OK"));
    alert.setInformativeText(QCoreApplication::translate(
        "TagEditMatrix",
        "The last tag icon cannot be deleted within the Tag Editor. The tag may be deleted within the tag panel."));
    alert.runModal();
}

// Needs the cell of the face in the present grid, so call it before the removal.
void TagEditMatrix::playDeleteAnimation(unsigned index)
{
    platform::Window *w = window();
    if (!w || !w->isVisible())
        return;
    const QRectF cell = gridRectForIndex(index);
    const QPointF at = rectToQt(QRectF(QPointF(cell.right() + 10, cell.center().y()), QSizeF())).topLeft();
    const QPoint centre = mapToGlobal(at.toPoint());
    // A small cloud that grows out where the face was let go, then goes.
    auto *puff = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    puff->setAttribute(Qt::WA_TranslucentBackground);
    puff->setAttribute(Qt::WA_TransparentForMouseEvents);
    // No pointer to the label is kept: closing it after 300 ms also deletes it. As the timer's
    // context object, the label takes the timer with it if it goes earlier.
    puff->setAttribute(Qt::WA_DeleteOnClose);
    const QSize size = cellSize().toSize();
    // Half the width as radius turns a square cell into a disc: 64 gives 32.
    puff->setStyleSheet(
        QStringLiteral("background: rgba(235,235,235,150); border-radius: %1px;").arg(size.width() / 2));
    puff->setGeometry(QRect(centre - QPoint(size.width() / 2, size.height() / 2), size));
    puff->show();
    QTimer::singleShot(300, puff, &QWidget::close);
}

// --- Events

void TagEditMatrix::mouseDown(const platform::Event &event)
{
    // Takes the keyboard, so that Delete reaches this view after a click.
    if (platform::Window *w = window())
        w->makeFirstResponder(this);
    // The press point, not later ones, decides which face a click, a control-click or a drag is
    // about.
    mouseDownPoint = pointInView(event);
    DragMatrix::mouseDown(event);
}

void TagEditMatrix::mouseDragged(const platform::Event &event)
{
    const QPointF point = pointInView(event);
    if (std::abs(point.x() - mouseDownPoint.x()) < DragThreshold
        || std::abs(point.y() - mouseDownPoint.y()) < DragThreshold)
        return;
    isDragging = true;
    // startDrag raises this during the base class call below, so afterwards it tells whether a
    // drag really began.
    m_dragBegan = false;
    DragMatrix::mouseDragged(event);
    // The pointer had left the icons by the time it had moved far enough (a quick move, or moves merged while the
    // program was busy): no drag began, and the press stays a click rather than leaving every later click unheard.
    if (!m_dragBegan)
        isDragging = false;
}

void TagEditMatrix::mouseUp(const platform::Event &event)
{
    const int index = tagIndexForPoint(mouseDownPoint);
    if (!inRange(index))
        return;
    leftSubTagIndex = unsigned(index);
    setNeedsDisplay(true);
    // A drag is no click and must not change the main picture; the flag is cleared when the drag
    // ends.
    if (isDragging)
        return;
    if (event.modifierFlags() & platform::ControlKeyMask) {
        rightMouseDown(event);
    } else if (m_controller) {
        m_controller->changePrimaryIconUsingIndex(unsigned(index));
    }
    isDragging = false;
}

void TagEditMatrix::rightMouseDown(const platform::Event &event)
{
    mouseDownPoint = pointInView(event);
    const int index = tagIndexForPoint(mouseDownPoint);
    if (!inRange(index))
        return;
    // Kept apart from the selected face, so a plain right click opens the menu without changing
    // the selection.
    rightSubTagIndex = unsigned(index);
    if (m_menu)
        platform::Menu::popUpContextMenu(*m_menu, event, this);
}

// Works on the selected face, not the menu's. That face's successor becomes both the selection and
// the main picture, and the last face is kept, with an alert.
void TagEditMatrix::removeWithKey()
{
    const TagPtr edited = tag();
    if (!edited)
        return;
    if (edited->boxCount() > 1)
        leftSubTagIndex = removeTagAtIndex(leftSubTagIndex, true, true);
    else
        unableToDeleteLastTagAlert();
}

void TagEditMatrix::keyDown(const platform::Event &event)
{
    const unsigned short code = event.keyCode();
    if (code != platform::keycode::Delete && code != platform::keycode::ForwardDelete) {
        DragMatrix::keyDown(event);
        return;
    }
    // Holding the key down removes one face, not one per repeat.
    if (!event.isARepeat())
        removeWithKey();
}

void TagEditMatrix::keyUp(const platform::Event &event)
{
    // Removal happens on the key going down, for forward Delete as for Backspace.
    if (event.keyCode() != platform::keycode::Delete && event.keyCode() != platform::keycode::ForwardDelete)
        DragMatrix::keyUp(event);
}

void TagEditMatrix::startDrag(const platform::Event &event)
{
    // A press on no face starts nothing: m_dragBegan stays false, and mouseDragged then takes its
    // drag flag back.
    const int index = tagIndexForPoint(mouseDownPoint);
    if (!inRange(index))
        return;
    dragSubTagIndex = unsigned(index);
    m_dragBegan = true;
    const int columns = std::max(numberOfColumns(), 1);
    srcRow = index / columns;
    srcCol = index % columns;
    auto board = std::make_shared<platform::Pasteboard>();
    // Only the type is declared for the drop; which face is moving is known from dragSubTagIndex.
    board->declareTypes({pasteBoardTypeCover});
    board->setString(QString(), pasteBoardTypeCover);
    const QSizeF size = cellSize();
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is handed to the drag.
        QPainter painter(&image);
        painter.setOpacity(0.5);
        painter.drawImage(QRectF(QPointF(), size), imageAt(index));
    }
    const QPointF pointer = pointInView(event);
    // The pointer at the picture's centre; the picture's corner is its bottom-left in these top-down
    // coordinates.
    platform::DragService::shared().dragImage(
        image, QPointF(pointer.x() - size.width() / 2, pointer.y() + size.height() / 2), QSizeF(), board, this, false);
}

void TagEditMatrix::draggedImageEndedAt(const QPointF &screenPoint, unsigned)
{
    platform::Window *w = window();
    // Cleared before the window is looked at, so that a drag ending without one doesn't block
    // later clicks.
    isDragging = false;
    if (!w)
        return;
    // The point given is the picture's corner, and half a cell each way leads back to its centre,
    // where the pointer was: for a 64 cell, (100, 200) becomes (132, 232).
    const QSizeF size = cellSize();
    dragEndedAtWindowPoint(w->convertScreenToBase(screenPoint) + QPointF(size.width() / 2, size.height() / 2));
}

void TagEditMatrix::dragEndedAtWindowPoint(const QPointF &windowPoint)
{
    isDragging = false;
    const TagPtr edited = tag();
    if (!edited)
        return;
    // The visible part of the scroll view in window coordinates, to match the point. Letting go
    // outside it removes the face; inside or on its edge, the face moves.
    const QRectF inside = m_scrollView ? m_scrollView->convertRectToView(m_scrollView->bounds(), nullptr) : QRectF();
    const bool within = windowPoint.x() >= inside.left() && windowPoint.x() <= inside.right()
        && windowPoint.y() >= inside.top() && windowPoint.y() <= inside.bottom();
    if (!within) {
        clearDragDestinationMembers();
        if (edited->boxCount() > 1) {
            playDeleteAnimation(dragSubTagIndex);
            const unsigned removed = dragSubTagIndex;
            const bool selected = removed == leftSubTagIndex;
            // No fade here, as the puff already shows the removal. The index is settled as in
            // removeSelectedTag.
            const unsigned answer = removeTagAtIndex(removed, false, selected);
            leftSubTagIndex
                = selected ? answer : unsigned(selectionAfterRemoval(int(removed), int(leftSubTagIndex), faceCount()));
        } else {
            unableToDeleteLastTagAlert();
        }
        setNeedsDisplay(true);
        return;
    }
    // The drop cell is read as a gap: row 1 and column 2 with 5 columns give gap 7, the place
    // before face 7. moveFace clamps a gap beyond the last face to the end.
    moveFace(int(dragSubTagIndex), dstRow * numberOfColumns() + dstCol);
    // moveFace returns early when the face stays where it was, so the drop mark is cleared here
    // too.
    clearDragDestinationMembers();
    setNeedsDisplay(true);
}

bool TagEditMatrix::performDragOperation(const platform::DraggingInfo &)
{
    // The move happens when the drag ends (draggedImageEndedAt), which also sees drags let go outside.
    setNeedsDisplay(true);
    return true;
}

// --- Drawing

void TagEditMatrix::updateTagOrder()
{
    const TagPtr edited = tag();
    const QList<BoxPtr> faces = shownFaces();
    // A face already first among the shown ones needs no move. As the index ends at 0 on each
    // path, a second call in a row changes nothing.
    if (!edited || leftSubTagIndex == 0 || int(leftSubTagIndex) >= faces.size()) {
        leftSubTagIndex = 0;
        return;
    }
    edited->moveBoxFromIndex(int(edited->boxList().indexOf(faces.at(leftSubTagIndex))), 0);
    leftSubTagIndex = 0;
}

void TagEditMatrix::drawRect(const QRectF &dirtyRect)
{
    DragMatrix::drawRect(dirtyRect);
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    // A blank cell gets no outline, as during a removal, when the picture has been taken out but
    // the index still points there.
    if (!context || imageAt(int(leftSubTagIndex)).isNull())
        return;
    QPainterPath outline;
    // Drawn after the base class, so the outline lies over the picture. It is inset by 1 on each
    // side: a 64 cell gets an outline of 62.
    outline.addRoundedRect(gridRectForIndex(leftSubTagIndex).adjusted(1, 1, -1, -1), KXRoundRectRadius,
                           KXRoundRectRadius);
    context->setStrokeColor(m_selectedColor);
    context->strokePath(outline, m_lineWidth);
}
