#include "TagTokenField.h"

#include <FieldEditor.h>
#include <KXHUDWindow.h>
#include <Window.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

constexpr int FieldHeight = 22;

// The widget whose descendants make up the form's tab order: the highest ancestor that is not a view of the
// window (the field editor lies inside the edited view and is left out).
QWidget *tabOrderScope(QWidget *placeholder)
{
    QWidget *scope = placeholder;
    while (scope->parentWidget() && !qobject_cast<platform::View *>(scope->parentWidget()))
        scope = scope->parentWidget();
    return scope;
}

} // namespace

TagTokenField::TagTokenField(int fieldTag, Values values)
    : HUDTokenField(QRectF(0, 0, 200, FieldHeight))
    , m_placeholder(new QWidget)
    , m_values(values)
{
    setTag(fieldTag);
    // A name or an address may hold commas.
    if (values == OneValue)
        setTokenizingCharacterSet(QStringLiteral("\n"));
    setHidden(true);
    // The typed text as the field shows its tokens: white on the dark field.
    setTextColor(Qt::white);
    textFieldCell()->setBackgroundColor(QColor(43, 43, 43));
    m_placeholder->setFixedHeight(FieldHeight);
    m_placeholder->setMinimumWidth(120);
    m_placeholder->setFocusPolicy(Qt::TabFocus);
    m_placeholder->installEventFilter(this);
}

QVariantList TagTokenField::currentObjects() const
{
    if (platform::FieldEditor *editor = currentEditor())
        return objectsForEditedText(editor->string());
    return representedObjects();
}

QString TagTokenField::tokenText() const
{
    return displayStrings().join(QStringLiteral(", "));
}

void TagTokenField::showObjects(const QVariantList &objects)
{
    const bool editing = isBeingEdited();
    if (editing) {
        m_replacingEditing = true;
        abortEditing();
        m_replacingEditing = false;
    }
    setRepresentedObjects(objects);
    if (editing && window() && window()->isVisible())
        selectText();
}

QString TagTokenField::text() const
{
    QStringList texts;
    for (const QVariant &object : currentObjects())
        texts.append(object.toString());
    return texts.join(u' ').left(MaxTextLength);
}

void TagTokenField::setText(const QString &text)
{
    showObjects(text.trimmed().isEmpty() ? QVariantList() : QVariantList {text});
}

void TagTokenField::takeKeyboard()
{
    if (!isBeingEdited())
        selectText();
}

void TagTokenField::fieldEditorDidEndEditing(platform::FieldEditor &editor, const QString &text,
                                             platform::TextMovement movement)
{
    QPointer<TagTokenField> self(this);
    HUDTokenField::fieldEditorDidEndEditing(editor, text, movement);
    if (!self || m_replacingEditing)
        return;
    emit editingFinished();
    if (!self || !m_placeholder)
        return;
    switch (movement) {
    case platform::TabTextMovement:
        giveFocusAlongTabOrder(true);
        break;
    case platform::BacktabTextMovement:
        giveFocusAlongTabOrder(false);
        break;
    case platform::ReturnTextMovement:
        m_placeholder->setFocus(Qt::OtherFocusReason);
        // A field of one value takes Return as a line edit in a dialog does: it reaches the default button.
        if (m_values == OneValue)
            QCoreApplication::postEvent(m_placeholder, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        break;
    default:
        break;
    }
}

void TagTokenField::fieldEditorTextDidChange(platform::FieldEditor &editor)
{
    QPointer<TagTokenField> self(this);
    HUDTokenField::fieldEditorTextDidChange(editor);
    if (self)
        emit textEdited(editor.string());
}

bool TagTokenField::fieldEditorDoCommand(platform::FieldEditor &editor, const QString &command)
{
    if (m_commandHandler && m_commandHandler(command))
        return true;
    return HUDTokenField::fieldEditorDoCommand(editor, command);
}

bool TagTokenField::eventFilter(QObject *watched, QEvent *event)
{
    // Only the keyboard's way through the form starts the editing; the focus handed back after Return, and the
    // focus that passes through on its own while the window's field editor hides at an editing's end, leave the
    // field as it is.
    if (watched == m_placeholder && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const platform::FieldEditor *editor = platform::FieldEditor::forWindow(window());
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && editor && !editor->isEndingEditing())
            selectText();
    }
    return HUDTokenField::eventFilter(watched, event);
}

void TagTokenField::giveFocusAlongTabOrder(bool forward)
{
    QWidget *scope = tabOrderScope(m_placeholder);
    QWidget *next = m_placeholder;
    do {
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
        const bool takesTab = next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus);
        if (takesTab && (next == scope || scope->isAncestorOf(next))) {
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    } while (next != m_placeholder);
}
