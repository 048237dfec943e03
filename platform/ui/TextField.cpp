/*
 * Runs a text field's editing session with the window's field editor. selectText borrows the
 * editor and makes the field its client; the editor then reports commands, changes and the end
 * through the fieldEditor callbacks, which consult the delegate. When editing ends, the order is
 * fixed: store the text, tell the delegate, send the action, move to the next key view.
 */
#include "TextField.h"

#include "Window.h"

namespace platform {

TextField::TextField(const QRectF &frame, std::unique_ptr<TextFieldCell> cell)
    : Control(frame, cell ? std::move(cell) : std::make_unique<TextFieldCell>())
{ }

TextField::~TextField()
{
    // Keeps the editor from holding on to a destroyed client. m_editor is a QPointer, so it is
    // null if the editor went first.
    if (m_editing && m_editor)
        m_editor->detachClient(this);
}

TextField *TextField::labelWithString(const QString &text, const QRectF &frame)
{
    auto *label = new TextField(frame);
    label->setStringValue(text);
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    return label;
}

void TextField::setNextKeyView(View *view)
{
    m_nextKeyView = view;
    // Only text fields get the link back; another kind of view does not record who precedes it.
    if (auto *field = qobject_cast<TextField *>(view))
        field->m_previousKeyView = this;
}

FieldEditor *TextField::currentEditor() const
{
    return m_editing ? m_editor.data() : nullptr;
}

bool TextField::selectText()
{
    if (m_editing)
        return true;
    FieldEditor *editor = FieldEditor::forWindow(window());
    if (!editor || !isEnabled() || !isSelectable())
        return false;
    // Asked before any state changes, so a refusal leaves the field as it was.
    if (m_delegate && !m_delegate->controlTextShouldBeginEditing(this, editor))
        return false;
    // Marked before beginEditing, so anything that calls back meanwhile already finds a session; a
    // refusal by the editor takes the mark back.
    m_editing = true;
    m_changed = false;
    m_editor = editor;
    if (!editor->beginEditing(this, this, textFieldCell()->titleRectForBounds(cellFrame()), editingString())) {
        m_editing = false;
        return false;
    }
    // A field that is selectable but not editable uses the same editor, read-only.
    editor->setEditable(isEditable());
    editor->matchField(textFieldCell()->textColor(), textFieldCell()->backgroundColor());
    textFieldCell()->setShowsEditor(true);
    return true;
}

bool TextField::validateEditing()
{
    FieldEditor *editor = currentEditor();
    // A field that is not being edited counts as valid.
    return !editor || editor->endEditing(OtherTextMovement);
}

void TextField::abortEditing()
{
    if (FieldEditor *editor = currentEditor())
        editor->abortEditing();
}

void TextField::mouseDown(const Event &event)
{
    // The click ends here even if selectText refuses, as it does for a disabled field.
    if (isSelectable()) {
        selectText();
        return;
    }
    Control::mouseDown(event);
}

bool TextField::fieldEditorDoCommand(FieldEditor &editor, const QString &command)
{
    return m_delegate && m_delegate->controlTextViewDoCommandBySelector(this, &editor, command);
}

void TextField::fieldEditorTextDidChange(FieldEditor &)
{
    if (!m_delegate)
        return;
    // selectText resets m_changed, so the begin message goes out once per session, ahead of the
    // first change message. Opening and closing the editor without typing sends neither.
    if (!m_changed)
        m_delegate->controlTextDidBeginEditing(this);
    m_changed = true;
    m_delegate->controlTextDidChange(this);
}

bool TextField::fieldEditorShouldEndEditing(FieldEditor &editor)
{
    return !m_delegate || m_delegate->controlTextShouldEndEditing(this, &editor);
}

void TextField::fieldEditorDidEndEditing(FieldEditor &, const QString &text, TextMovement movement)
{
    // Cleared first because selectText returns at once while it is set; the delegate or the action
    // can then start a new session.
    m_editing = false;
    textFieldCell()->setShowsEditor(false);
    // Done before the delegate and the action run, so both read the new value. Cancelling leaves
    // the stored value untouched.
    if (isEditable() && movement != CancelTextMovement)
        takeEditedString(text);
    // The delegate and the action may delete the field; nothing of it is touched after them.
    QPointer<TextField> self(this);
    if (m_delegate)
        m_delegate->controlTextDidEndEditing(this, movement);
    if (!self)
        return;
    // Return sends in any case, other endings only if the cell asks for it, and cancelling never
    // does.
    const bool sends = movement == ReturnTextMovement
        || (movement != CancelTextMovement && textFieldCell()->sendsActionOnEndEditing());
    if (sends && isEditable())
        sendAction();
    if (!self)
        return;
    if (movement == TabTextMovement)
        moveToKeyView(m_nextKeyView);
    else if (movement == BacktabTextMovement)
        moveToKeyView(m_previousKeyView);
}

void TextField::moveToKeyView(View *view)
{
    if (!view || !window())
        return;
    // A text field is entered through selectText, which sets up the editor; other views simply
    // become first responder.
    if (auto *field = qobject_cast<TextField *>(view))
        field->selectText();
    else
        window()->makeFirstResponder(view);
}

} // namespace platform
