#include "TagDetailsForm.h"

#include "KXTagImageView.h"
#include <TagNameLookup.h>

#include <Image.h>
#include <TokenField.h>

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Long enough for any real name or address; a pasted novel is cut.
constexpr int MaxFieldLength = 1024;
constexpr int MaxNoteLength = 16384;
constexpr int PictureSide = 96;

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
    name = addLine(fields, tr("Name:"), MaxFieldLength);
    groups = addLine(fields, tr("Groups:"), MaxFieldLength);
    emails = addLine(fields, tr("E-mail:"), MaxFieldLength);
    if (layout == EditorFields)
        mobiles = addLine(fields, tr("Mobile:"), MaxFieldLength);
    top->addLayout(fields, 1);
    column->addLayout(top);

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
        street = addLine(address, tr("Street:"), MaxFieldLength);
        city = addLine(address, tr("City:"), MaxFieldLength);
        state = addLine(address, tr("State:"), MaxFieldLength);
        zip = addLine(address, tr("ZIP:"), MaxFieldLength);
        country = addLine(address, tr("Country:"), MaxFieldLength);
        note = new QPlainTextEdit;
        note->setFixedHeight(48);
        address->addRow(plainLabel(tr("Note:")), note);
        column->addLayout(address);
        updateAddressBook = new QCheckBox(tr("Update the address book"));
        column->addWidget(updateAddressBook);
    }
    column->addStretch(1);
    showHint(AutoshareEligibility::NoHint);

    connect(name, &QLineEdit::editingFinished, this, &TagDetailsForm::nameEditingFinished);
    connect(autoshare, &QCheckBox::clicked, this, &TagDetailsForm::autoshareClicked);
    connect(person, &QCheckBox::toggled, autoshare, &QWidget::setEnabled);
    connect(autoshareLoginButton, &QPushButton::clicked, this, &TagDetailsForm::showLogin);
    connect(autosharePrefButton, &QPushButton::clicked, this, &TagDetailsForm::showPrefs);
    connect(autoshareHelp, &QPushButton::clicked, this, &TagDetailsForm::showAutoshareHelp);
}

QLineEdit *TagDetailsForm::addLine(QFormLayout *form, const QString &label, int maxLength)
{
    auto *line = new QLineEdit;
    line->setMaxLength(maxLength);
    form->addRow(plainLabel(label), line);
    return line;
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
    const QString separator = QStringLiteral(", ");
    name->setText(tag.name());
    groups->setText(TagNameLookup::namesOfGroups(tag.groups()).join(separator));
    emails->setText(tag.emails().join(separator));
    person->setChecked(tag.person());
    autoshare->setChecked(tag.autoshare());
    autoshare->setEnabled(tag.person());
    image->setImage(tag.image().toQImage());
    if (m_layout != EditorFields)
        return;
    mobiles->setText(tag.mobiles().join(separator));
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
    tag.setGroups(TagNameLookup::groupsForNames(entries(groups->text())));
    tag.setEmails(entries(emails->text()));
    tag.setPerson(person->isChecked());
    tag.setAutoshare(autoshare->isChecked());
    if (m_layout != EditorFields)
        return;
    tag.setMobiles(entries(mobiles->text()));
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
