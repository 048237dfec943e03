#pragma once

#include "Control.h"
#include "FieldEditor.h"
#include "TextFieldCell.h"

namespace platform {

class TextField;

// The optional messages a text field sends its delegate; the default bodies are what "the delegate does
// not answer" means.
class TextFieldDelegate
{
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool controlTextShouldBeginEditing(TextField *, FieldEditor *) { return true; }
    // Sent with the first change of an editing session.
    virtual void controlTextDidBeginEditing(TextField *) { }
    virtual void controlTextDidChange(TextField *) { }
    virtual bool controlTextShouldEndEditing(TextField *, FieldEditor *) { return true; }
    virtual void controlTextDidEndEditing(TextField *, TextMovement) { }
    // The editing keys as commands ("insertNewline:", "insertTab:", "insertBacktab:", "cancelOperation:");
    // true when the delegate handled the command itself.
    virtual bool controlTextViewDoCommandBySelector(TextField *, FieldEditor *, const QString &) { return false; }
};

// A control that shows one line of plain text and lets the user edit it (editable) or select and copy it
// (selectable) in the window's field editor. A click starts the editing; Return ends it and sends the
// action; Tab and Shift-Tab end it and go on to the next or previous key view; Escape drops the edit.
class TextField : public Control, public FieldEditorClient
{
    Q_OBJECT

public:
    explicit TextField(const QRectF &frame = QRectF(), std::unique_ptr<TextFieldCell> cell = nullptr);
    ~TextField() override;

    // A field that only shows its text: not editable, no bezel, no background.
    static TextField *labelWithString(const QString &text, const QRectF &frame = QRectF());

    TextFieldCell *textFieldCell() const { return static_cast<TextFieldCell *>(cell()); }

    bool isEditable() const { return cell()->isEditable(); }
    void setEditable(bool on) { cell()->setEditable(on); }
    bool isSelectable() const { return cell()->isSelectable(); }
    void setSelectable(bool on) { cell()->setSelectable(on); }
    bool isBezeled() const { return cell()->isBezeled(); }
    void setBezeled(bool on) { cell()->setBezeled(on); }
    bool isBordered() const { return cell()->isBordered(); }
    void setBordered(bool on) { cell()->setBordered(on); }
    bool drawsBackground() const { return textFieldCell()->drawsBackground(); }
    void setDrawsBackground(bool on) { textFieldCell()->setDrawsBackground(on); }
    QString placeholderString() const { return textFieldCell()->placeholderString(); }
    void setPlaceholderString(const QString &text) { textFieldCell()->setPlaceholderString(text); }
    QColor textColor() const { return textFieldCell()->textColor(); }
    void setTextColor(const QColor &colour) { textFieldCell()->setTextColor(colour); }

    TextFieldDelegate *delegate() const { return m_delegate; }
    // Not owned: the delegate clears itself (setDelegate(nullptr)) before it goes.
    void setDelegate(TextFieldDelegate *delegate) { m_delegate = delegate; }

    View *nextKeyView() const { return m_nextKeyView; }
    void setNextKeyView(View *view);
    View *previousKeyView() const { return m_previousKeyView; }

    // Starts editing in the window's field editor with the whole text selected; false when the field is
    // neither editable nor selectable, is not in a window, or the delegate refuses.
    bool selectText();
    bool isBeingEdited() const { return m_editing; }
    // The editor while this field is edited, else null.
    FieldEditor *currentEditor() const;
    // Ends an editing under way, keeping the text typed so far; false when it may not end.
    bool validateEditing();
    void abortEditing();

    bool acceptsFirstResponder() const override { return isEnabled() && isSelectable(); }
    bool mouseDownCanMoveWindow() const override { return false; }
    void mouseDown(const Event &event) override;

    // Field editor callbacks.
    bool fieldEditorDoCommand(FieldEditor &editor, const QString &command) override;
    void fieldEditorTextDidChange(FieldEditor &editor) override;
    bool fieldEditorShouldEndEditing(FieldEditor &editor) override;
    void fieldEditorDidEndEditing(FieldEditor &editor, const QString &text, TextMovement movement) override;

protected:
    // The text the editor starts with and the value an edited text becomes; subclasses with other values
    // (tokens) convert here.
    virtual QString editingString() const { return stringValue(); }
    virtual void takeEditedString(const QString &text) { setStringValue(text); }

private:
    void moveToKeyView(View *view);

    TextFieldDelegate *m_delegate = nullptr;
    QPointer<View> m_nextKeyView;
    QPointer<View> m_previousKeyView;
    QPointer<FieldEditor> m_editor;
    bool m_editing = false;
    bool m_changed = false;
};

} // namespace platform
