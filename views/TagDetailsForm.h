#pragma once

#include "AutoshareEligibility.h"

#include <Tag.h>

#include <QList>
#include <QPair>
#include <QWidget>

#include <TagContactsHooks.h>

#include <functional>
#include <memory>

class ButtonPlace;
class HUDButton;
class KXBackgroundView;
class KXTagImageView;
class PeopleChoiceList;
class TagTokenField;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
namespace platform {
class TokenFieldDelegate;
class ValueTransformer;
class View;
} // namespace platform

// The fields of a tag as the tag editor and the new-tag sheet show them: the picture, name, groups and
// e-mail addresses, the person and auto-share boxes with the hints that say why auto-share cannot work, and
// (in the editor) the mobile numbers, the home address, the note and the address-book box. The name, the lists
// (groups, e-mail addresses, mobile numbers) and the parts of the address are HUD token fields, each over a
// drawn field background, whose delegate completes them from the contacts; the boxes and buttons are HUD
// buttons. The name field holds the name as a list of one token: the tag's name goes to it, and comes back
// from it, through the string-array value transformer. Everything typed shows as plain text.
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
    // A view of the window that lies over a place of this form, `inset` points inside it.
    struct PlacedView
    {
        platform::View *view;
        QWidget *place;
        int inset;
    };
    // The views of the window that lie over places of this form, back to front: the picture well, the field
    // backgrounds, the token fields and the buttons.
    QList<PlacedView> placedViews() const { return m_placed; }

    // A check box's state as a flag, and the flag shown in it.
    static bool isChecked(const HUDButton *box);
    static void setChecked(HUDButton *box, bool on);
    // Enables or disables a box or button with its stop in the keyboard's tab order.
    void setButtonEnabled(HUDButton *button, bool enabled);
    // The place that stands for a box or button in the layout and the tab order.
    ButtonPlace *placeOf(const HUDButton *button) const;

    // The typed e-mail addresses that are none, leaving out those the tag already has.
    QStringList refusedEmails(const Tag &tag) const;
    // Says which typed addresses are refused, or hides the refusal; true when some are.
    bool showEmailRefusal(const Tag &tag);
    void showHint(AutoshareEligibility::Hint hint);
    AutoshareEligibility::Hint shownHint() const { return m_hint; }
    // What the auto-share box means for this tag (AutoshareEligibility::consentText); hidden when empty.
    void showConsent(const QString &text);

    // The name as the tag takes it from the name field: the field's tokens through the string-array transformer.
    QString typedName() const;
    // Gives the tag the typed name once its other fields are stored: the name's person or tag fills in (or
    // clears) the contact fields first. False when the name did not change.
    bool renameToTypedName(Tag &tag, bool checkFirstAndLastName) const;

    // Offers the people whose name begins with the text, when there is a choice among several.
    void offerPeopleFor(const QString &typed);
    // The people offered while the name is typed; null until first needed.
    PeopleChoiceList *nameChoices() const { return m_nameChoices; }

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
    // The drawn backgrounds behind the token fields, in the fields' order (none for a field this layout lacks).
    KXBackgroundView *nameBackground = nullptr;
    KXBackgroundView *groupBackground = nullptr;
    KXBackgroundView *emailBackground = nullptr;
    KXBackgroundView *mobileBackground = nullptr;
    KXBackgroundView *streetBackground = nullptr;
    KXBackgroundView *cityBackground = nullptr;
    KXBackgroundView *stateBackground = nullptr;
    KXBackgroundView *zipBackground = nullptr;
    KXBackgroundView *countryBackground = nullptr;
    QPlainTextEdit *note = nullptr;
    // The person's date of birth (YYYY-MM-DD, or empty): no one is offered on a photo taken before it. Kept in the
    // library's record of people, not in the tag.
    QLineEdit *born = nullptr;
    HUDButton *person = nullptr;
    HUDButton *autoshare = nullptr;
    HUDButton *updateAddressBook = nullptr;
    QLabel *autoshareLoginMessage = nullptr;
    QLabel *autoshareEmailMessage = nullptr;
    QLabel *autosharePrefMessage = nullptr;
    QLabel *autoshareConsentMessage = nullptr;
    QLabel *emailRefusal = nullptr;
    HUDButton *autoshareLoginButton = nullptr;
    HUDButton *autosharePrefButton = nullptr;
    HUDButton *autoshareHelp = nullptr;

signals:
    // The user took one of the people the name field offers (Down or Up, then Return or Tab, or a click): the
    // tag is then that person's, and only that person's card is ever written for it.
    void personTaken(const TagContactsHooks::Person &person);
    void nameEditingFinished();
    void personClicked();
    void emailsEditingFinished();
    void autoshareClicked();
    void showLogin();
    void showPrefs();
    void showAutoshareHelp();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    bool nameCommand(const QString &command);
    void hidePeople();
    void takePerson(const TagContactsHooks::Person &person);
    TagTokenField *addTokens(class QFormLayout *form, const QString &label, int fieldTag, int values,
                             KXBackgroundView **background);
    HUDButton *addButton(const std::pair<HUDButton *, ButtonPlace *> &made);
    QList<TagTokenField *> tokenFields() const;
    // The transformer between the tag's name and the name field's tokens.
    std::shared_ptr<platform::ValueTransformer> nameTransformer() const;

    Layout m_layout;
    QList<PlacedView> m_placed;
    AutoshareEligibility::Hint m_hint = AutoshareEligibility::NoHint;
    PeopleChoiceList *m_nameChoices = nullptr;
};
