/*
 * Adds a pop-up list and completion while typing to a text field. A press on the arrow opens the
 * list, and a choice goes through the cell's selection before the action is sent. Typing arrives
 * through the field editor callbacks, which compare text lengths to decide whether to offer a
 * completion.
 */
#include "ComboBox.h"

#include "Menu.h"
#include "MenuItem.h"

namespace platform {

ComboBox::ComboBox(const QRectF &frame, std::unique_ptr<ComboBoxCell> cell)
    : TextField(frame, cell ? std::move(cell) : std::make_unique<ComboBoxCell>())
{ }

void ComboBox::mouseDown(const Event &event)
{
    const QPointF point = locationInControl(event);
    if (isEnabled() && mouseInRect(point, comboBoxCell()->buttonRectForBounds(cellFrame()), isFlipped())) {
        popUpList();
        return;
    }
    TextField::mouseDown(event);
}

bool ComboBox::popUpList()
{
    const int count = numberOfItems();
    if (count == 0)
        return false;
    validateEditing();
    auto menu = std::make_shared<Menu>();
    // Menu items are added in list order, so a menu index is also the cell's item index. Their
    // handlers are empty because the choice is handled below.
    for (int i = 0; i < count; ++i)
        menu->addItem(std::make_shared<MenuItem>(itemObjectValueAtIndex(i).toString(), [](MenuItem *) {}));
    const QRectF frame = cellFrame();
    // The lower edge is bottom() in a flipped view, where y grows downward, and top() otherwise.
    const QPointF below(frame.x(), isFlipped() ? frame.bottom() : frame.top());
    MenuItem *chosen = menu->trackAtPoint(below, this);
    if (!chosen)
        return false;
    // The value is set before the action goes out, so a receiver reads the new choice.
    selectItemAtIndex(menu->indexOfItem(chosen));
    sendAction();
    return true;
}

void ComboBox::fieldEditorTextDidChange(FieldEditor &editor)
{
    const QString typed = editor.string();
    // Only growing text at the end completes: deleting must not bring the completion straight back.
    const bool grew = typed.size() > m_typedLength;
    m_typedLength = int(typed.size());
    if (completes() && grew && !typed.isEmpty()) {
        const QString completion = comboBoxCell()->completedString(typed);
        if (!completion.isEmpty())
            editor.offerCompletion(completion);
    }
    TextField::fieldEditorTextDidChange(editor);
}

void ComboBox::fieldEditorDidEndEditing(FieldEditor &editor, const QString &text, TextMovement movement)
{
    // Without the reset, typing "a" after an edit that ended at five letters would not count as
    // growth.
    m_typedLength = 0;
    TextField::fieldEditorDidEndEditing(editor, text, movement);
}

} // namespace platform
