#pragma once

#include <HUDTokenField.h>

#include <QPointer>

#include <functional>

class QWidget;

// A token field of the tag editor and the new-tag sheet. Those forms are laid out by Qt layouts, in which the
// field keeps a place holder: the field lies over it, and the place holder stands for the field in the
// keyboard's tab order. Tab or Shift-Tab arriving at the place holder starts the editing; Tab and Shift-Tab
// that end the editing go on along that order, and Return gives the keyboard back to the place holder, so
// that a second Return reaches the panel's default button. A field of one value (a name, a street) is cut
// only at line breaks, and its Return ends the editing and presses the default button at once.
class TagTokenField : public HUDTokenField
{
    Q_OBJECT

public:
    enum Values { ListOfValues, OneValue };
    // Long enough for any real name or address; a pasted novel is cut.
    static constexpr int MaxTextLength = 1024;

    // `fieldTag` says which contact data the field holds and so what it completes (0 names, 1 groups, 2 e-mail
    // addresses, 3 mobile numbers, 4 streets, 5 cities, 6 states, 7 ZIP codes, 8 countries).
    explicit TagTokenField(int fieldTag, Values values = ListOfValues);

    QWidget *placeholder() const { return m_placeholder; }
    // The represented objects, counting the tokens still being typed.
    QVariantList currentObjects() const;
    // The field's tokens as their texts, joined as the user types them.
    QString tokenText() const;
    // Shows these objects; an editing under way starts again on them (the name's look-up fills the lists while
    // the user may already be in one of them).
    void showObjects(const QVariantList &objects);
    // A field of one value: its text as typed so far (cut to the longest text kept), and the text it shows.
    QString text() const;
    void setText(const QString &text);
    // Gives the field the keyboard, its text selected.
    void takeKeyboard();

    void fieldEditorDidEndEditing(platform::FieldEditor &editor, const QString &text,
                                  platform::TextMovement movement) override;
    void fieldEditorTextDidChange(platform::FieldEditor &editor) override;
    bool fieldEditorDoCommand(platform::FieldEditor &editor, const QString &command) override;

    // The form's say in the editing keys ("moveUp:", "moveDown:", "insertNewline:", "insertTab:",
    // "cancelOperation:"): true when it took the key, which then does nothing more.
    void setCommandHandler(std::function<bool(const QString &command)> handler)
    {
        m_commandHandler = std::move(handler);
    }

signals:
    void editingFinished();
    // The text as the user edits it, at every change.
    void textEdited(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void giveFocusAlongTabOrder(bool forward);

    QPointer<QWidget> m_placeholder;
    Values m_values;
    // The editing is being replaced by other values, not finished by the user.
    bool m_replacingEditing = false;
    std::function<bool(const QString &)> m_commandHandler;
};
