#include "TagDetailsForm.h"

#include "KXTagImageView.h"
#include "TagTokenField.h"
#include <TagNameLookup.h>

#include <Image.h>
#include <TokenField.h>
#include <Utilities.h>

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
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

const char *const FormStyle
    = "QLabel, QCheckBox { color: #e6e6e6; }"
      "QLineEdit, QPlainTextEdit { background: #2b2b2b; color: white; border: 1px solid #5a5a5a;"
      " border-radius: 3px; padding: 1px 3px; }"
      "QPushButton { color: white; background: #3c3c3c; border: 1px solid #6a6a6a;"
      " border-radius: 4px; padding: 2px 10px; }";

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
    name = addTokens(fields, tr("Name:"), NameFieldTag, One);
    groups = addTokens(fields, tr("Groups:"), GroupsFieldTag, List);
    emails = addTokens(fields, tr("E-mail:"), EmailsFieldTag, List);
    if (layout == EditorFields)
        mobiles = addTokens(fields, tr("Mobile:"), MobilesFieldTag, List);
    top->addLayout(fields, 1);
    column->addLayout(top);
    emailRefusal = plainLabel(QString());
    emailRefusal->setStyleSheet(QStringLiteral("color: #ff8a80;"));
    emailRefusal->hide();
    column->addWidget(emailRefusal);

    auto *boxes = new QHBoxLayout;
    person = new QCheckBox(tr("Person"));
    autoshare = new QCheckBox(tr("Share photos automatically"));
    autoshareHelp = new QPushButton(tr("?"));
    autoshareHelp->setFixedWidth(24);
    boxes->addWidget(person);
    boxes->addWidget(autoshare);
    boxes->addWidget(autoshareHelp);
    boxes->addStretch(1);
    column->addLayout(boxes);

    autoshareLoginMessage = plainLabel(tr("Sign in to share photos automatically."));
    autoshareLoginButton = new QPushButton(tr("Sign In..."));
    autoshareEmailMessage = plainLabel(tr("Add an e-mail address to share this person's photos automatically."));
    autosharePrefMessage = plainLabel(tr("Automatic sharing is turned off in the preferences."));
    autosharePrefButton = new QPushButton(tr("Preferences..."));
    const std::pair<QLabel *, QPushButton *> hints[] = {
        {autoshareLoginMessage, autoshareLoginButton},
        {autoshareEmailMessage, nullptr},
        {autosharePrefMessage, autosharePrefButton},
    };
    for (const auto &[label, button] : hints) {
        auto *row = new QHBoxLayout;
        row->addWidget(label, 1);
        if (button)
            row->addWidget(button);
        column->addLayout(row);
    }

    if (layout == EditorFields) {
        auto *address = new QFormLayout;
        street = addTokens(address, tr("Street:"), StreetFieldTag, One);
        city = addTokens(address, tr("City:"), CityFieldTag, One);
        state = addTokens(address, tr("State:"), StateFieldTag, One);
        zip = addTokens(address, tr("ZIP:"), ZipFieldTag, One);
        country = addTokens(address, tr("Country:"), CountryFieldTag, One);
        note = new QPlainTextEdit;
        note->setFixedHeight(48);
        address->addRow(plainLabel(tr("Note:")), note);
        column->addLayout(address);
        updateAddressBook = new QCheckBox(tr("Update the address book"));
        column->addWidget(updateAddressBook);
    }
    column->addStretch(1);
    showHint(AutoshareEligibility::NoHint);

    connect(name, &TagTokenField::editingFinished, this, &TagDetailsForm::nameEditingFinished);
    connect(emails, &TagTokenField::editingFinished, this, &TagDetailsForm::emailsEditingFinished);
    connect(autoshare, &QCheckBox::clicked, this, &TagDetailsForm::autoshareClicked);
    connect(person, &QCheckBox::toggled, autoshare, &QWidget::setEnabled);
    connect(autoshareLoginButton, &QPushButton::clicked, this, &TagDetailsForm::showLogin);
    connect(autosharePrefButton, &QPushButton::clicked, this, &TagDetailsForm::showPrefs);
    connect(autoshareHelp, &QPushButton::clicked, this, &TagDetailsForm::showAutoshareHelp);
}

TagTokenField *TagDetailsForm::addTokens(QFormLayout *form, const QString &label, int fieldTag, int values)
{
    auto *field = new TagTokenField(fieldTag, TagTokenField::Values(values));
    form->addRow(plainLabel(label), field->placeholder());
    return field;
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

QList<QPair<platform::View *, QWidget *>> TagDetailsForm::placedViews() const
{
    QList<QPair<platform::View *, QWidget *>> views {{image, imagePlaceholder}};
    for (TagTokenField *field : tokenFields())
        views.append({field, field->placeholder()});
    return views;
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

QStringList TagDetailsForm::entries(const QString &text)
{
    return platform::TokenField::tokenize(text, platform::TokenField::defaultTokenizingCharacterSet);
}

QString TagDetailsForm::typedName() const
{
    const QStringList names = entries(name->text());
    return names.isEmpty() ? QString() : names.first();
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
    name->setText(tag.name());
    QVariantList groupObjects;
    for (const GroupPtr &group : tag.groups())
        groupObjects.append(QVariant::fromValue(group));
    groups->showObjects(groupObjects);
    emails->showObjects(objectsOf(tag.emails()));
    emailRefusal->hide();
    person->setChecked(tag.person());
    autoshare->setChecked(tag.autoshare());
    autoshare->setEnabled(tag.person());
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
}

void TagDetailsForm::storeInto(Tag &tag, bool includingName) const
{
    if (includingName)
        tag.setName(typedName());
    tag.setGroups(groupsOf(groups->currentObjects()));
    if (refusedEmails(tag).isEmpty())
        tag.setEmails(texts(emails->currentObjects()));
    tag.setPerson(person->isChecked());
    tag.setAutoshare(autoshare->isChecked());
    if (m_layout != EditorFields)
        return;
    tag.setMobiles(texts(mobiles->currentObjects()));
    tag.setStreet(street->text().trimmed());
    tag.setCity(city->text().trimmed());
    tag.setState(state->text().trimmed());
    tag.setZip(zip->text().trimmed());
    tag.setCountry(country->text().trimmed());
    tag.setNote(note->toPlainText().left(MaxNoteLength));
}

void TagDetailsForm::showHint(AutoshareEligibility::Hint hint)
{
    m_hint = hint;
    autoshareLoginMessage->setVisible(hint == AutoshareEligibility::LoginHint);
    autoshareLoginButton->setVisible(hint == AutoshareEligibility::LoginHint);
    autoshareEmailMessage->setVisible(hint == AutoshareEligibility::EmailHint);
    autosharePrefMessage->setVisible(hint == AutoshareEligibility::PreferenceHint);
    autosharePrefButton->setVisible(hint == AutoshareEligibility::PreferenceHint);
}
