#include "FieldEditor.h"

#include "View.h"
#include "Window.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace platform {

namespace {

const char *const kEditorName = "platformFieldEditor";

} // namespace

FieldEditor *FieldEditor::forWindow(Window *window)
{
    if (!window)
        return nullptr;
    if (auto *editor = window->findChild<FieldEditor *>(QLatin1String(kEditorName), Qt::FindDirectChildrenOnly))
        return editor;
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
    handBackFirstResponder();
}

Window *FieldEditor::liveWindow() const
{
    // While the window is being destroyed its own members are gone: it no longer answers as a Window.
    return qobject_cast<Window *>(static_cast<QObject *>(m_window.data()));
}

void FieldEditor::handBackFirstResponder()
{
    if (Window *window = liveWindow(); window && window->firstResponder() == this)
        window->makeFirstResponder(nullptr);
}

bool FieldEditor::beginEditing(View *view, FieldEditorClient *client, const QRectF &rect, const QString &text)
{
    if (!view || !client || view->window() != m_window)
        return false;
    if (isEditing() && !endEditing(OtherTextMovement))
        return false;
    if (!m_lineEdit) {
        m_lineEdit = new QLineEdit(m_window);
        m_lineEdit->hide();
        m_lineEdit->installEventFilter(this);
        connect(m_lineEdit, &QLineEdit::textEdited, this, [this] {
            if (m_client)
                m_client->fieldEditorTextDidChange(*this);
        });
    }
    // A view that goes away while edited takes the editing with it, silently.
    m_viewGone = connect(view, &QObject::destroyed, this, [this] {
        m_client = nullptr;
        m_view = nullptr;
    });
    m_view = view;
    m_client = client;
    m_original = text;
    m_lineEdit->setParent(view);
    m_lineEdit->setGeometry(view->rectToQt(rect).toAlignedRect());
    m_lineEdit->setReadOnly(false);
    m_lineEdit->setText(text);
    m_lineEdit->selectAll();
    m_lineEdit->show();
    m_lineEdit->setFocus(Qt::OtherFocusReason);
    m_window->makeFirstResponder(this);
    return true;
}

bool FieldEditor::endEditing(TextMovement movement)
{
    if (!isEditing())
        return true;
    if (!m_client->fieldEditorShouldEndEditing(*this))
        return false;
    finish(m_lineEdit->text(), movement, true);
    return true;
}

void FieldEditor::abortEditing()
{
    if (isEditing())
        finish(m_original, CancelTextMovement, true);
}

void FieldEditor::detachClient(FieldEditorClient *client)
{
    if (!client || client != m_client)
        return;
    // The line edit lies in the dying view and goes with it; the next editing makes a new one.
    m_client = nullptr;
    m_view = nullptr;
    disconnect(m_viewGone);
    handBackFirstResponder();
}

void FieldEditor::finish(const QString &text, TextMovement movement, bool handBackResponder)
{
    FieldEditorClient *client = m_client;
    m_client = nullptr;
    m_view = nullptr;
    disconnect(m_viewGone);
    m_ending = true;
    m_lineEdit->hide();
    // Kept by the window between editings, so it outlives the views it was laid over.
    if (Window *window = liveWindow())
        m_lineEdit->setParent(window);
    if (handBackResponder)
        handBackFirstResponder();
    m_ending = false;
    client->fieldEditorDidEndEditing(*this, text, movement);
}

bool FieldEditor::resignFirstResponder()
{
    if (m_ending || !isEditing())
        return true;
    if (!m_client->fieldEditorShouldEndEditing(*this))
        return false;
    // Another responder is taking over: the window is already handing the first responder on.
    finish(m_lineEdit->text(), OtherTextMovement, false);
    return true;
}

void FieldEditor::setEditable(bool editable)
{
    if (m_lineEdit)
        m_lineEdit->setReadOnly(!editable);
}

QString FieldEditor::string() const
{
    return m_lineEdit ? m_lineEdit->text() : QString();
}

void FieldEditor::setString(const QString &text)
{
    if (m_lineEdit)
        m_lineEdit->setText(text);
}

void FieldEditor::offerCompletion(const QString &completion)
{
    if (!m_lineEdit)
        return;
    const QString typed = m_lineEdit->text();
    if (completion.size() <= typed.size() || m_lineEdit->cursorPosition() != typed.size())
        return;
    m_lineEdit->setText(completion);
    m_lineEdit->setSelection(int(completion.size()), int(typed.size() - completion.size()));
}

bool FieldEditor::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    QString command;
    TextMovement movement = OtherTextMovement;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        command = QStringLiteral("insertNewline:");
        movement = ReturnTextMovement;
        break;
    case Qt::Key_Tab:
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
    default:
        return false;
    }
    if (m_client->fieldEditorDoCommand(*this, command))
        return true;
    if (movement == CancelTextMovement)
        abortEditing();
    else
        endEditing(movement);
    return true;
}

bool FieldEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_lineEdit || !isEditing())
        return false;
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        return handleKey(key->key(), key->modifiers());
    }
    if (event->type() == QEvent::FocusOut) {
        // A click elsewhere in the window ends the editing; the window losing focus does not.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::OtherFocusReason)
            endEditing(OtherTextMovement);
    }
    return false;
}

} // namespace platform
