/*
 * Runs text editing for a window's controls through one shared QLineEdit. beginEditing() lays it
 * over a view, the event filter turns its keys into commands for the client, and endEditing(),
 * abortEditing() and resignFirstResponder() all finish through finish(). A set m_client is what
 * marks an editing as under way. finish() clears that state before it tells the client, whereas a
 * client that detaches or a view that is destroyed ends the editing without a call to the client.
 */
#include "FieldEditor.h"

#include "View.h"
#include "Window.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

namespace platform {

namespace {

const char *const kEditorName = "platformFieldEditor";

} // namespace

FieldEditor *FieldEditor::forWindow(Window *window)
{
    if (!window)
        return nullptr;
    // The name set by the constructor is what this search finds, so a second editor is not made
    // for the same window.
    if (auto *editor = window->findChild<FieldEditor *>(QLatin1String(kEditorName), Qt::FindDirectChildrenOnly))
        return editor;
    // The constructor makes the window its parent, so the window owns and deletes the editor.
    return new FieldEditor(window);
}

FieldEditor::FieldEditor(Window *window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QLatin1String(kEditorName));
}

FieldEditor::~FieldEditor()
{
    // Keeps the window from holding a destroyed object as its first responder. When the window
    // itself is going, liveWindow() is null and nothing is done.
    handBackFirstResponder();
}

Window *FieldEditor::liveWindow() const
{
    // While the window is being destroyed its own members are gone: it no longer answers as a Window.
    return qobject_cast<Window *>(m_window.data());
}

View *FieldEditor::editedView() const
{
    return qobject_cast<View *>(m_view.data());
}

QLineEdit *FieldEditor::lineEdit() const
{
    return qobject_cast<QLineEdit *>(m_lineEdit.data());
}

void FieldEditor::handBackFirstResponder()
{
    if (Window *window = liveWindow(); window && window->firstResponder() == this)
        window->makeFirstResponder(nullptr);
}

bool FieldEditor::beginEditing(View *view, FieldEditorClient *client, const QRectF &rect, const QString &text)
{
    Window *window = liveWindow();
    if (!view || !client || !window || view->window() != window)
        return false;
    // A refusal by the current client leaves its editing untouched, since nothing has been changed
    // yet.
    if (isEditing() && !endEditing(OtherTextMovement))
        return false;
    // Reused from the last editing, or null if it was destroyed along with the view it lay in. The
    // filter and the signal are set up only on creation, so reuse does not connect them twice.
    QLineEdit *edit = lineEdit();
    if (!edit) {
        edit = new QLineEdit(window);
        edit->hide();
        // The control under the editor keeps showing its own field: the editor adds no border and no
        // background of its own.
        edit->setFrame(false);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        edit->setPalette(palette);
        edit->setAutoFillBackground(false);
        edit->installEventFilter(this);
        // textEdited reports the user's changes but not setText(), so setString() and
        // offerCompletion() do not call the client back.
        connect(edit, &QLineEdit::textEdited, this, [this] {
            if (m_client)
                m_client->fieldEditorTextDidChange(*this);
        });
        m_lineEdit = edit;
    }
    // A view that goes away while edited takes the editing with it, silently.
    m_viewGone = connect(view, &QObject::destroyed, this, [this] {
        // finish() and detachClient() cut this connection. Otherwise the later death of a view
        // edited earlier would wipe the state of a newer editing.
        m_client = nullptr;
        m_view = nullptr;
    });
    // Set before the line edit takes focus, because the event filter ignores events until
    // isEditing() is true.
    m_view = view;
    m_client = client;
    m_original = text;
    // Changing a widget's parent hides it, hence the show() below.
    edit->setParent(view);
    edit->setGeometry(view->rectToQt(rect).toAlignedRect());
    // A previous editing may have left the shared line edit read-only through setEditable().
    edit->setReadOnly(false);
    edit->setText(text);
    edit->selectAll();
    edit->show();
    edit->setFocus(Qt::OtherFocusReason);
    window->makeFirstResponder(this);
    return true;
}

bool FieldEditor::endEditing(TextMovement movement)
{
    if (!isEditing())
        return true;
    // Asked while the editing is still intact, so the client can read string() to decide.
    if (!m_client->fieldEditorShouldEndEditing(*this))
        return false;
    finish(string(), movement, true);
    return true;
}

void FieldEditor::abortEditing()
{
    if (isEditing())
        finish(m_original, CancelTextMovement, true);
}

void FieldEditor::detachClient(FieldEditorClient *client)
{
    // A client that is not the current one must not end somebody else's editing.
    if (!client || client != m_client)
        return;
    // The line edit lies in the dying view and goes with it; the next editing makes a new one.
    m_client = nullptr;
    m_view = nullptr;
    disconnect(m_viewGone);
    // Comes after m_client is cleared, so a resignFirstResponder() call made on the way agrees at
    // once without reaching the departing client.
    handBackFirstResponder();
}

void FieldEditor::finish(const QString &text, TextMovement movement, bool handBackResponder)
{
    // The client is kept in a local because the members are cleared first. By the time it is
    // called, isEditing() is false, so it may start a new editing from within that call.
    FieldEditorClient *client = m_client;
    m_client = nullptr;
    m_view = nullptr;
    disconnect(m_viewGone);
    // Hiding the line edit can move the focus on; the flag covers that span and is dropped before
    // the client is called.
    m_ending = true;
    if (QLineEdit *edit = lineEdit()) {
        edit->hide();
        // Kept by the window between editings, so it outlives the views it was laid over.
        if (Window *window = liveWindow())
            edit->setParent(window);
    }
    if (handBackResponder)
        handBackFirstResponder();
    m_ending = false;
    client->fieldEditorDidEndEditing(*this, text, movement);
}

bool FieldEditor::resignFirstResponder()
{
    // An editing being finished has already been settled, so the client is not asked a second
    // time.
    if (m_ending || !isEditing())
        return true;
    if (!m_client->fieldEditorShouldEndEditing(*this))
        return false;
    // Another responder is taking over: the window is already handing the first responder on.
    finish(string(), OtherTextMovement, false);
    return true;
}

void FieldEditor::setEditable(bool editable)
{
    if (QLineEdit *edit = lineEdit())
        edit->setReadOnly(!editable);
}

void FieldEditor::matchField(const QColor &textColor, const QColor &backgroundColor)
{
    QLineEdit *edit = lineEdit();
    if (!edit)
        return;
    QPalette palette = edit->palette();
    // The edit's own palette may still hold the colours of an earlier field, so the defaults are
    // taken from the application.
    const QPalette standard = QApplication::palette(edit);
    palette.setColor(QPalette::Text, textColor.isValid() ? textColor : standard.color(QPalette::Text));
    // Lightness runs from 0 to 255: an opaque grey of 50 counts as dark, while a fully transparent
    // or invalid colour counts as light.
    const bool dark = backgroundColor.isValid() && backgroundColor.alpha() > 0 && backgroundColor.lightness() < 128;
    palette.setColor(QPalette::Highlight, dark ? QColor(84, 104, 134) : standard.color(QPalette::Highlight));
    palette.setColor(QPalette::HighlightedText, dark ? QColor(Qt::white) : standard.color(QPalette::HighlightedText));
    edit->setPalette(palette);
}

QString FieldEditor::string() const
{
    const QLineEdit *edit = lineEdit();
    return edit ? edit->text() : QString();
}

void FieldEditor::setString(const QString &text)
{
    if (QLineEdit *edit = lineEdit())
        edit->setText(text);
}

void FieldEditor::offerCompletion(const QString &completion)
{
    QLineEdit *edit = lineEdit();
    if (!edit)
        return;
    const QString typed = edit->text();
    // Nothing is offered unless the completion is longer than the text and the caret stands at its
    // end.
    if (completion.size() <= typed.size() || edit->cursorPosition() != typed.size())
        return;
    edit->setText(completion);
    // The negative length selects backwards from the end. With "ab" typed and "abcd" offered this
    // is setSelection(4, -2), which selects "cd" and leaves the caret after "ab".
    edit->setSelection(int(completion.size()), int(typed.size() - completion.size()));
}

bool FieldEditor::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    QString command;
    TextMovement movement = OtherTextMovement;
    // m_client is used unchecked below: the event filter calls this only during an editing.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        command = QStringLiteral("insertNewline:");
        movement = ReturnTextMovement;
        break;
    case Qt::Key_Tab:
        // Shift-Tab may arrive as Key_Tab with Shift or as Key_Backtab, and both give the same
        // command.
        command = modifiers & Qt::ShiftModifier ? QStringLiteral("insertBacktab:") : QStringLiteral("insertTab:");
        movement = modifiers & Qt::ShiftModifier ? BacktabTextMovement : TabTextMovement;
        break;
    case Qt::Key_Backtab:
        command = QStringLiteral("insertBacktab:");
        movement = BacktabTextMovement;
        break;
    case Qt::Key_Escape:
        command = QStringLiteral("cancelOperation:");
        movement = CancelTextMovement;
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // A client may offer a list to move through (completions); otherwise the caret moves as usual.
        return m_client->fieldEditorDoCommand(
            *this, key == Qt::Key_Up ? QStringLiteral("moveUp:") : QStringLiteral("moveDown:"));
    default:
        return false;
    }
    // The client has the first say. If it answers false after ending the editing itself, the calls
    // below find isEditing() false and do nothing.
    if (m_client->fieldEditorDoCommand(*this, command))
        return true;
    if (movement == CancelTextMovement)
        abortEditing();
    else
        endEditing(movement);
    // The key is consumed even when the client refused to end, so the line edit does not act on
    // it.
    return true;
}

bool FieldEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_lineEdit.data() || !isEditing())
        return false;
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        return handleKey(key->key(), key->modifiers());
    }
    if (event->type() == QEvent::FocusOut) {
        // A click elsewhere in the window ends the editing; the window losing focus does not.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Other reasons, such as a popup menu opening, leave the editing open. The event still
        // goes on to the line edit, which needs it for its own focus handling.
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::OtherFocusReason)
            endEditing(OtherTextMovement);
    }
    return false;
}

} // namespace platform
