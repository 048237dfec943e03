#include "TagDetailsForm.h"

#include "PeopleChoiceList.h"

#include "ButtonPlace.h"
#include "KXTagImageView.h"
#include "TagTokenField.h"
#include <KXStringArrayTransformer.h>
#include <PeopleRecord.h>
#include <TagNameLookup.h>

#include <HUDButton.h>
#include <Image.h>
#include <KXBackgroundView.h>
#include <KXImageAdditions.h>
#include <TokenField.h>
#include <Utilities.h>
#include <ValueTransformer.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int MaxNoteLength = 16384;
constexpr int PictureSide = 96;
// The token fields' tags: which contact data they hold, and so what they complete.
constexpr int NameFieldTag = 0;
constexpr int GroupsFieldTag = 1;
constexpr int EmailsFieldTag = 2;
constexpr int MobilesFieldTag = 3;
constexpr int StreetFieldTag = 4;
constexpr int CityFieldTag = 5;
constexpr int StateFieldTag = 6;
constexpr int ZipFieldTag = 7;
constexpr int CountryFieldTag = 8;
constexpr int List = TagTokenField::ListOfValues;
constexpr int One = TagTokenField::OneValue;

const char *const FormStyle = "QLabel { color: #e6e6e6; }"
                              "QPlainTextEdit, QLineEdit { background: #2b2b2b; color: white;"
                              " border: 1px solid #5a5a5a;"
                              " border-radius: 3px; padding: 1px 3px; }";
const QString TransformerName = QStringLiteral("KXStringArrayTransformer");

// A field background drawn from the HUD text field's pieces.
KXBackgroundView *fieldBackground()
{
    auto *background = new KXBackgroundView;
    background->setLeftImage(imageWithName(QStringLiteral("HUDTextFieldLeftN")));
    background->setBackgroundImage(imageWithName(QStringLiteral("HUDTextFieldFillN")));
    background->setRightImage(imageWithName(QStringLiteral("HUDTextFieldRightN")));
    return background;
}

QLabel *plainLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QStringList texts(const QVariantList &objects)
{
    QStringList list;
    for (const QVariant &object : objects)
        if (const QString text = object.toString().trimmed(); !text.isEmpty())
            list.append(text);
    return list;
}

QVariantList objectsOf(const QStringList &texts)
{
    return QVariantList(texts.cbegin(), texts.cend());
}

// A group token is the group itself when the delegate made it one, else the group's typed name.
QList<GroupPtr> groupsOf(const QVariantList &objects)
{
    QList<GroupPtr> groups;
    for (const QVariant &object : objects) {
        GroupPtr group = object.metaType() == QMetaType::fromType<GroupPtr>() ? object.value<GroupPtr>() : nullptr;
        if (!group && object.typeId() == QMetaType::QString)
            group = TagNameLookup::groupForTypedName(object.toString());
        if (group && !groups.contains(group))
            groups.append(group);
    }
    return groups;
}

} // namespace

TagDetailsForm::TagDetailsForm(Layout layout, QWidget *parent)
    : QWidget(parent)
    , m_layout(layout)
{
    setStyleSheet(QString::fromLatin1(FormStyle));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto *top = new QHBoxLayout;
    imagePlaceholder = new QWidget;
    imagePlaceholder->setFixedSize(PictureSide, PictureSide);
    // The well is a view of the window; it lies over its placeholder once the window places it.
    image = new KXTagImageView(QRectF(0, 0, PictureSide, PictureSide));
    image->setParent(this);
    image->setHidden(true);
    top->addWidget(imagePlaceholder, 0, Qt::AlignTop);

    auto *fields = new QFormLayout;
    m_placed.append({image, imagePlaceholder, 0});
    name = addTokens(fields, tr("Name:"), NameFieldTag, One, &nameBackground);
    groups = addTokens(fields, tr("Groups:"), GroupsFieldTag, List, &groupBackground);
    emails = addTokens(fields, tr("E-mail:"), EmailsFieldTag, List, &emailBackground);
    if (layout == EditorFields)
        mobiles = addTokens(fields, tr("Mobile:"), MobilesFieldTag, List, &mobileBackground);
    top->addLayout(fields, 1);
    column->addLayout(top);
    emailRefusal = plainLabel(QString());
    emailRefusal->setStyleSheet(QStringLiteral("color: #ff8a80;"));
    emailRefusal->hide();
    column->addWidget(emailRefusal);

    auto *boxes = new QHBoxLayout;
    person = addButton(ButtonPlace::checkBox(tr("Person")));
    autoshare = addButton(ButtonPlace::checkBox(tr("Share photos automatically")));
    autoshareHelp = addButton(ButtonPlace::pushButton(tr("?")));
    for (HUDButton *button : {person, autoshare, autoshareHelp})
        boxes->addWidget(placeOf(button));
    boxes->addStretch(1);
    column->addLayout(boxes);
    autoshareConsentMessage = plainLabel(QString());
    autoshareConsentMessage->setWordWrap(true);
    autoshareConsentMessage->hide();
    column->addWidget(autoshareConsentMessage);

    autoshareLoginMessage = plainLabel(tr("Sign in to share photos automatically."));
    autoshareLoginButton = addButton(ButtonPlace::pushButton(tr("Sign In...")));
    autoshareEmailMessage = plainLabel(tr("Add an e-mail address to share this person's photos automatically."));
    autosharePrefMessage = plainLabel(tr("Automatic sharing is turned off in the preferences."));
    autosharePrefButton = addButton(ButtonPlace::pushButton(tr("Preferences...")));
    const std::pair<QLabel *, HUDButton *> hints[] = {
        {autoshareLoginMessage, autoshareLoginButton},
        {autoshareEmailMessage, nullptr},
        {autosharePrefMessage, autosharePrefButton},
    };
    for (const auto &[label, button] : hints) {
        auto *row = new QHBoxLayout;
        row->addWidget(label, 1);
        if (button)
            row->addWidget(placeOf(button));
        column->addLayout(row);
    }

    if (layout == EditorFields) {
        auto *address = new QFormLayout;
        street = addTokens(address, tr("Street:"), StreetFieldTag, One, &streetBackground);
        city = addTokens(address, tr("City:"), CityFieldTag, One, &cityBackground);
        state = addTokens(address, tr("State:"), StateFieldTag, One, &stateBackground);
        zip = addTokens(address, tr("ZIP:"), ZipFieldTag, One, &zipBackground);
        country = addTokens(address, tr("Country:"), CountryFieldTag, One, &countryBackground);
        note = new QPlainTextEdit;
        note->setFixedHeight(48);
        address->addRow(plainLabel(tr("Note:")), note);
        born = new QLineEdit;
        born->setPlaceholderText(tr("YYYY-MM-DD"));
        born->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}(-\\d{0,2}(-\\d{0,2})?)?")), born));
        born->setToolTip(tr("No one is suggested for this person on a photo taken before this date."));
        address->addRow(plainLabel(tr("Born:")), born);
        column->addLayout(address);
        updateAddressBook = addButton(ButtonPlace::checkBox(tr("Update the address book")));
        column->addWidget(placeOf(updateAddressBook));
    }
    column->addStretch(1);
    showHint(AutoshareEligibility::NoHint);

    connect(name, &TagTokenField::textEdited, this, &TagDetailsForm::offerPeopleFor);
    name->setCommandHandler([this](const QString &command) { return nameCommand(command); });
    connect(name, &TagTokenField::editingFinished, this, &TagDetailsForm::hidePeople);
    connect(name, &TagTokenField::editingFinished, this, &TagDetailsForm::nameEditingFinished);
    connect(emails, &TagTokenField::editingFinished, this, &TagDetailsForm::emailsEditingFinished);
    // Auto-share is offered only for persons.
    person->setAction([this](platform::Control *) {
        setButtonEnabled(autoshare, isChecked(person));
        emit personClicked();
    });
    autoshare->setAction([this](platform::Control *) { emit autoshareClicked(); });
    autoshareLoginButton->setAction([this](platform::Control *) { emit showLogin(); });
    autosharePrefButton->setAction([this](platform::Control *) { emit showPrefs(); });
    autoshareHelp->setAction([this](platform::Control *) { emit showAutoshareHelp(); });
}

void TagDetailsForm::offerPeopleFor(const QString &typed)
{
    const QString text = typed.trimmed();
    const QList<TagContactsHooks::Person> people = text.isEmpty()
        ? QList<TagContactsHooks::Person>()
        : TagContactsHooks::current().addressBookPeopleStartingWith(text);
    // One person is what the field completes by itself; a list is offered when there is a choice to make.
    if (people.size() < 2) {
        hidePeople();
        return;
    }
    if (!m_nameChoices) {
        m_nameChoices = new PeopleChoiceList(this);
        connect(m_nameChoices, &PeopleChoiceList::personTaken, this, &TagDetailsForm::takePerson);
    }
    m_nameChoices->setPeople(people);
    m_nameChoices->showBelow(name->placeholder());
}

bool TagDetailsForm::nameCommand(const QString &command)
{
    if (!m_nameChoices || !m_nameChoices->isVisible())
        return false;
    if (command == QLatin1String("moveDown:")) {
        m_nameChoices->moveDown();
        return true;
    }
    if (command == QLatin1String("moveUp:")) {
        m_nameChoices->moveUp();
        return true;
    }
    const int chosen = m_nameChoices->chosen();
    if ((command == QLatin1String("insertNewline:") || command == QLatin1String("insertTab:")) && chosen >= 0
        && chosen < m_nameChoices->people().size()) {
        takePerson(m_nameChoices->people().at(chosen));
        return true;
    }
    hidePeople();
    return false;
}

void TagDetailsForm::hidePeople()
{
    if (m_nameChoices)
        m_nameChoices->hide();
}

void TagDetailsForm::takePerson(const TagContactsHooks::Person &person)
{
    hidePeople();
    emit personTaken(person);
}

void TagDetailsForm::hideEvent(QHideEvent *event)
{
    hidePeople();
    QWidget::hideEvent(event);
}

TagTokenField *TagDetailsForm::addTokens(QFormLayout *form, const QString &label, int fieldTag, int values,
                                         KXBackgroundView **background)
{
    auto *field = new TagTokenField(fieldTag, TagTokenField::Values(values));
    form->addRow(plainLabel(label), field->placeholder());
    *background = fieldBackground();
    // The background first, so that the field lies over it.
    m_placed.append({*background, field->placeholder(), 0});
    m_placed.append({field, field->placeholder(), 0});
    return field;
}

HUDButton *TagDetailsForm::addButton(const std::pair<HUDButton *, ButtonPlace *> &made)
{
    m_placed.append({made.first, made.second, ButtonPlace::Margin});
    return made.first;
}

ButtonPlace *TagDetailsForm::placeOf(const HUDButton *button) const
{
    for (const PlacedView &placed : m_placed)
        if (placed.view == button)
            return static_cast<ButtonPlace *>(placed.place);
    return nullptr;
}

bool TagDetailsForm::isChecked(const HUDButton *box)
{
    return box && box->state() != platform::OffState;
}

void TagDetailsForm::setChecked(HUDButton *box, bool on)
{
    if (!box)
        return;
    box->setState(on ? platform::OnState : platform::OffState);
    box->setNeedsDisplay(true);
}

void TagDetailsForm::setButtonEnabled(HUDButton *button, bool enabled)
{
    if (ButtonPlace *place = placeOf(button))
        place->setButtonEnabled(enabled);
}

std::shared_ptr<platform::ValueTransformer> TagDetailsForm::nameTransformer() const
{
    if (auto registered = platform::ValueTransformer::valueTransformerForName(TransformerName))
        return registered;
    // Outside the program (a form on its own) the transformer may not be registered: the same rule then.
    static const auto own = std::make_shared<KXStringArrayTransformer>();
    return own;
}

QList<TagTokenField *> TagDetailsForm::tokenFields() const
{
    QList<TagTokenField *> fields {name, groups, emails};
    for (TagTokenField *field : {mobiles, street, city, state, zip, country})
        if (field)
            fields.append(field);
    return fields;
}

void TagDetailsForm::setTokenDelegate(platform::TokenFieldDelegate *delegate)
{
    for (TagTokenField *field : tokenFields())
        field->setDelegate(delegate);
}

QStringList TagDetailsForm::refusedEmails(const Tag &tag) const
{
    QStringList refused;
    for (const QString &address : texts(emails->currentObjects()))
        if (!Utilities::validEmail(address) && !tag.emails().contains(address) && !refused.contains(address))
            refused.append(address);
    return refused;
}

bool TagDetailsForm::showEmailRefusal(const Tag &tag)
{
    const QStringList refused = refusedEmails(tag);
    if (!refused.isEmpty())
        emailRefusal->setText(tr("Not an e-mail address: %1. Mend it or take it out; until then the e-mail "
                                 "addresses stay as they were.")
                                  .arg(refused.join(QStringLiteral(", "))));
    emailRefusal->setVisible(!refused.isEmpty());
    return !refused.isEmpty();
}

QString TagDetailsForm::typedName() const
{
    const QVariant value = nameTransformer()->reverseTransformedValue(name->currentObjects());
    return value.toString().trimmed().left(TagTokenField::MaxTextLength);
}

bool TagDetailsForm::renameToTypedName(Tag &tag, bool checkFirstAndLastName) const
{
    const QString typed = typedName();
    if (typed == tag.name())
        return false;
    storeInto(tag, false);
    TagNameLookup::lookUp(tag, typed, checkFirstAndLastName);
    tag.setName(typed);
    return true;
}

void TagDetailsForm::showTag(const Tag &tag)
{
    name->showObjects(nameTransformer()->transformedValue(tag.name()).toList());
    QVariantList groupObjects;
    for (const GroupPtr &group : tag.groups())
        groupObjects.append(QVariant::fromValue(group));
    groups->showObjects(groupObjects);
    emails->showObjects(objectsOf(tag.emails()));
    emailRefusal->hide();
    setChecked(person, tag.person());
    setChecked(autoshare, tag.autoshare());
    setButtonEnabled(autoshare, tag.person());
    image->setImage(tag.image().toQImage());
    if (m_layout != EditorFields)
        return;
    mobiles->showObjects(objectsOf(tag.mobiles()));
    street->setText(tag.street());
    city->setText(tag.city());
    state->setText(tag.state());
    zip->setText(tag.zip());
    country->setText(tag.country());
    note->setPlainText(tag.note());
    const std::optional<QDate> date = PeopleRecord::shared().bornOn(tag.tagId());
    born->setText(date ? date->toString(Qt::ISODate) : QString());
}

void TagDetailsForm::storeInto(Tag &tag, bool includingName) const
{
    if (includingName)
        tag.setName(typedName());
    tag.setGroups(groupsOf(groups->currentObjects()));
    if (refusedEmails(tag).isEmpty())
        tag.setEmails(texts(emails->currentObjects()));
    tag.setPerson(isChecked(person));
    tag.setAutoshare(isChecked(autoshare));
    if (m_layout != EditorFields)
        return;
    tag.setMobiles(texts(mobiles->currentObjects()));
    tag.setStreet(street->text().trimmed());
    tag.setCity(city->text().trimmed());
    tag.setState(state->text().trimmed());
    tag.setZip(zip->text().trimmed());
    tag.setCountry(country->text().trimmed());
    tag.setNote(note->toPlainText().left(MaxNoteLength));
    // A date that is no whole date leaves the one known as it was.
    const QString typed = born->text().trimmed();
    const QDate date = QDate::fromString(typed, Qt::ISODate);
    if (typed.isEmpty() || date.isValid()) {
        QString error;
        if (!PeopleRecord::shared().setBornOn(tag.tagId(), typed.isEmpty() ? std::nullopt : std::optional<QDate>(date),
                                              &error))
            qWarning("Corvane: %s could not be written: %s", PeopleRecord::FileName, qPrintable(error));
    }
}

void TagDetailsForm::showConsent(const QString &text)
{
    autoshareConsentMessage->setText(text);
    autoshareConsentMessage->setVisible(!text.isEmpty());
}

void TagDetailsForm::showHint(AutoshareEligibility::Hint hint)
{
    m_hint = hint;
    autoshareLoginMessage->setVisible(hint == AutoshareEligibility::LoginHint);
    placeOf(autoshareLoginButton)->setButtonVisible(hint == AutoshareEligibility::LoginHint);
    autoshareEmailMessage->setVisible(hint == AutoshareEligibility::EmailHint);
    autosharePrefMessage->setVisible(hint == AutoshareEligibility::PreferenceHint);
    placeOf(autosharePrefButton)->setButtonVisible(hint == AutoshareEligibility::PreferenceHint);
}
