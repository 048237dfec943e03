#pragma once

#include <HUDTokenField.h>

#include <QPointer>

class QWidget;

// A token field of the tag editor and the new-tag sheet. Those forms are laid out by Qt layouts, in which the
// field keeps a place holder: the field lies over it, and the place holder stands for the field in the
// keyboard's tab order. Tab or Shift-Tab arriving at the place holder starts the editing; Tab and Shift-Tab
// that end the editing go on along that order, and Return gives the keyboard back to the place holder, so
// that a second Return reaches the panel's default button.
class TagTokenField : public HUDTokenField
{
    Q_OBJECT

public:
    // `fieldTag` says which contact data the field holds (1 groups, 2 e-mail addresses, 3 mobile numbers).
    explicit TagTokenField(int fieldTag);

    QWidget *placeholder() const { return m_placeholder; }
    // The represented objects, counting the tokens still being typed.
    QVariantList currentObjects() const;
    // The field's tokens as their texts, joined as the user types them.
    QString tokenText() const;
    // Shows these objects; an editing under way starts again on them (the name's look-up fills the lists while
    // the user may already be in one of them).
    void showObjects(const QVariantList &objects);

    void fieldEditorDidEndEditing(platform::FieldEditor &editor, const QString &text,
                                  platform::TextMovement movement) override;

signals:
    void editingFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void giveFocusAlongTabOrder(bool forward);

    QPointer<QWidget> m_placeholder;
};
