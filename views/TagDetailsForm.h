#pragma once

#include "AutoshareEligibility.h"

#include <Tag.h>

#include <QWidget>

class KXTagImageView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The fields of a tag as the tag editor and the new-tag sheet show them: the picture, name, groups and
// e-mail addresses, the person and auto-share boxes with the hints that say why auto-share cannot work, and
// (in the editor) the mobile numbers, the home address, the note and the address-book box. Lists are typed
// as texts separated by commas. Everything typed shows as plain text.
class TagDetailsForm : public QWidget
{
    Q_OBJECT

public:
    enum Layout { NewTagFields, EditorFields };

    explicit TagDetailsForm(Layout layout, QWidget *parent = nullptr);

    // Shows the tag's values (the bound fields follow the tag).
    void showTag(const Tag &tag);
    // Writes the fields into the tag; the name only when `includingName`. Typed groups that the library does
    // not know become temporary groups.
    void storeInto(Tag &tag, bool includingName = true) const;
    void showHint(AutoshareEligibility::Hint hint);
    AutoshareEligibility::Hint shownHint() const { return m_hint; }

    // The name field's text as the tag takes it: the first of its comma-separated entries.
    QString typedName() const;
    // Gives the tag the typed name once its other fields are stored: the name's person or tag fills in (or
    // clears) the contact fields first. False when the name did not change.
    bool renameToTypedName(Tag &tag, bool checkFirstAndLastName) const;
    static QStringList entries(const QString &text);

    KXTagImageView *image = nullptr;
    QWidget *imagePlaceholder = nullptr;
    QLineEdit *name = nullptr;
    QLineEdit *groups = nullptr;
    QLineEdit *emails = nullptr;
    QLineEdit *mobiles = nullptr;
    QLineEdit *street = nullptr;
    QLineEdit *city = nullptr;
    QLineEdit *state = nullptr;
    QLineEdit *zip = nullptr;
    QLineEdit *country = nullptr;
    QPlainTextEdit *note = nullptr;
    QCheckBox *person = nullptr;
    QCheckBox *autoshare = nullptr;
    QCheckBox *updateAddressBook = nullptr;
    QLabel *autoshareLoginMessage = nullptr;
    QLabel *autoshareEmailMessage = nullptr;
    QLabel *autosharePrefMessage = nullptr;
    QPushButton *autoshareLoginButton = nullptr;
    QPushButton *autosharePrefButton = nullptr;
    QPushButton *autoshareHelp = nullptr;

signals:
    void nameEditingFinished();
    void autoshareClicked();
    void showLogin();
    void showPrefs();
    void showAutoshareHelp();

private:
    QLineEdit *addLine(class QFormLayout *form, const QString &label, int maxLength);

    Layout m_layout;
    AutoshareEligibility::Hint m_hint = AutoshareEligibility::NoHint;
};
