#pragma once

#include "Responder.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <QLineEdit>

namespace platform {

class FieldEditor;
class View;
class Window;

// How editing ended: the key that ended it, or another way (a click elsewhere, the program).
enum TextMovement {
    OtherTextMovement = 0,
    ReturnTextMovement = 0x10,
    TabTextMovement = 0x11,
    BacktabTextMovement = 0x12,
    CancelTextMovement = 0x17,
};

// The control that the field editor works for.
class FieldEditorClient
{
public:
    virtual ~FieldEditorClient() = default;
    // A command of the editing keys: "insertNewline:", "insertTab:", "insertBacktab:", "cancelOperation:", and
    // "moveUp:" and "moveDown:" for the arrows (unhandled, they move the caret).
    // Answering true means the client handled it and the editor does nothing more.
    virtual bool fieldEditorDoCommand(FieldEditor &, const QString & /*command*/) { return false; }
    virtual void fieldEditorTextDidChange(FieldEditor &) { }
    // Asked before editing ends (not for Escape, which always ends it).
    virtual bool fieldEditorShouldEndEditing(FieldEditor &) { return true; }
    // `text` is the editor's text at the end (the text at the start after Escape).
    virtual void fieldEditorDidEndEditing(FieldEditor &, const QString & /*text*/, TextMovement) { }
};

// The one text editor of a window that its text controls borrow while the user edits them: a line edit
// laid over the control being edited, which becomes the window's first responder meanwhile. Return, Tab
// and Shift-Tab end the editing with the text typed; Escape ends it with the text from before. The
// editor shows plain text only.
class FieldEditor : public QObject, public Responder
{
    Q_OBJECT

public:
    // The window's editor, made on first use (null for no window).
    static FieldEditor *forWindow(Window *window);

    ~FieldEditor() override;

    // Lays the editor over `rect` (the client view's coordinates) with `text` all selected, and makes it the
    // window's first responder. Ends an editing under way first; false when that editing refuses to end or
    // the view is not in this editor's window.
    bool beginEditing(View *view, FieldEditorClient *client, const QRectF &rect, const QString &text);
    // Ends the editing under way as `movement` says; false when the client refuses.
    bool endEditing(TextMovement movement = OtherTextMovement);
    // Ends the editing without asking the client, keeping the typed text out (as Escape does).
    void abortEditing();
    // Forgets a client that is going away, without calling it again.
    void detachClient(FieldEditorClient *client);

    bool isEditing() const { return m_client != nullptr; }
    // True while an editing is being finished, before its client hears of it: the focus that passes on as
    // the editor hides then is no user's move.
    bool isEndingEditing() const { return m_ending; }
    // A selectable text that may not be edited is shown read-only.
    void setEditable(bool editable);
    // Shows the typed text in the colour of the field's own text; on a dark field the selection is drawn
    // in a muted colour that belongs to the dark windows instead of the desktop's bright one.
    void matchField(const QColor &textColor, const QColor &backgroundColor);
    View *editedView() const;
    QString string() const;
    void setString(const QString &text);
    // Replaces the text after the caret by `completion`'s tail and selects that tail, so typing on
    // replaces it. Used by completing controls.
    void offerCompletion(const QString &completion);
    QLineEdit *lineEdit() const;

    // The window makes another responder first: the editing ends.
    bool acceptsFirstResponder() const override { return true; }
    bool resignFirstResponder() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FieldEditor(Window *window);
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    void finish(const QString &text, TextMovement movement, bool handBackResponder);
    Window *liveWindow() const;
    void handBackFirstResponder();

    // Kept as plain objects and cast with qobject_cast only: the window, the view and the line edit
    // can be reached while they are being destroyed (the window deleting its views, a widget losing
    // focus in its destructor), when they no longer are what a static downcast would claim.
    QPointer<QObject> m_window;
    QPointer<QObject> m_view;
    FieldEditorClient *m_client = nullptr;
    QPointer<QObject> m_lineEdit;
    QMetaObject::Connection m_viewGone;
    QString m_original;
    bool m_ending = false;
};

} // namespace platform
