#pragma once

#include "AutoshareEligibility.h"

#include <Tag.h>

#include <QList>
#include <QPair>
#include <QWidget>

class KXTagImageView;
class TagTokenField;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
namespace platform {
class TokenFieldDelegate;
class View;
} // namespace platform

// The fields of a tag as the tag editor and the new-tag sheet show them: the picture, name, groups and
// e-mail addresses, the person and auto-share boxes with the hints that say why auto-share cannot work, and
// (in the editor) the mobile numbers, the home address, the note and the address-book box. The name, the lists
// (groups, e-mail addresses, mobile numbers) and the parts of the address are token fields whose delegate
// completes them from the contacts. Everything typed shows as plain text.
class TagDetailsForm : public QWidget
{
    Q_OBJECT

public:
    enum Layout { NewTagFields, EditorFields };

    explicit TagDetailsForm(Layout layout, QWidget *parent = nullptr);

    // Shows the tag's values (the bound fields follow the tag).
    void showTag(const Tag &tag);
    // Writes the fields into the tag; the name only when `includingName`. Typed groups that the library does
    // not know become temporary groups. The e-mail addresses stay as they were while any typed one is refused.
    void storeInto(Tag &tag, bool includingName = true) const;
    // The token fields' delegate (not owned; none: tokens are their texts).
    void setTokenDelegate(platform::TokenFieldDelegate *delegate);
    // The views of the window that lie over places of this form: the picture well and the token fields.
    QList<QPair<platform::View *, QWidget *>> placedViews() const;

    // The typed e-mail addresses that are none, leaving out those the tag already has.
    QStringList refusedEmails(const Tag &tag) const;
    // Says which typed addresses are refused, or hides the refusal; true when some are.
    bool showEmailRefusal(const Tag &tag);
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
    TagTokenField *name = nullptr;
    TagTokenField *groups = nullptr;
    TagTokenField *emails = nullptr;
    TagTokenField *mobiles = nullptr;
    TagTokenField *street = nullptr;
    TagTokenField *city = nullptr;
    TagTokenField *state = nullptr;
    TagTokenField *zip = nullptr;
    TagTokenField *country = nullptr;
    QPlainTextEdit *note = nullptr;
    QCheckBox *person = nullptr;
    QCheckBox *autoshare = nullptr;
    QCheckBox *updateAddressBook = nullptr;
    QLabel *autoshareLoginMessage = nullptr;
    QLabel *autoshareEmailMessage = nullptr;
    QLabel *autosharePrefMessage = nullptr;
    QLabel *emailRefusal = nullptr;
    QPushButton *autoshareLoginButton = nullptr;
    QPushButton *autosharePrefButton = nullptr;
    QPushButton *autoshareHelp = nullptr;

signals:
    void nameEditingFinished();
    void emailsEditingFinished();
    void autoshareClicked();
    void showLogin();
    void showPrefs();
    void showAutoshareHelp();

private:
    TagTokenField *addTokens(class QFormLayout *form, const QString &label, int fieldTag, int values);
    QList<TagTokenField *> tokenFields() const;

    Layout m_layout;
    AutoshareEligibility::Hint m_hint = AutoshareEligibility::NoHint;
};
