/*
 * Builds the paragraph that tells the user who is marked for automatic sharing and whether it is
 * on. The library's tags are filtered down to people with a name and an address, their lines are
 * joined into one sentence, and that sentence ends either the "on" or the "off" wording.
 */
#include "AutoshareSummary.h"

#include "SharingAccount.h"

#include <ObjectManager.h>
#include <Tag.h>

#include <QCoreApplication>
#include <QSet>
#include <QStringList>

namespace {

constexpr int kPeopleNamed = 5;

QString summaryTr(const char *text)
{
    return QCoreApplication::translate("AutoshareSummary", text);
}

// One person marked for sharing and the addresses the photos would go to: "Maria Garcia (maria@example.org)".
QString personAndAddresses(const Tag &tag)
{
    // A person without a shareable address gives an empty string, which text() leaves out of the
    // list.
    const QStringList emails = tag.shareableEmails();
    if (emails.isEmpty())
        return {};
    // The two-argument arg() fills both places in one pass, so a "%2" inside a name stays as it
    // is.
    return QStringLiteral("%1 (%2)").arg(tag.name().trimmed(), emails.join(QStringLiteral(", ")));
}

} // namespace

QString AutoshareSummary::text()
{
    QStringList people;
    for (const TagPtr &tag : ObjectManager::sharedManager().tags())
        if (tag && tag->person() && tag->autoshare() && !tag->name().trimmed().isEmpty())
            if (const QString line = personAndAddresses(*tag); !line.isEmpty())
                people.append(line);
    QString whom;
    if (people.isEmpty()) {
        whom = summaryTr("No person is marked for sharing automatically.");
    } else {
        // Seven people give five named entries and then "2 more"; with five or fewer nothing is
        // appended.
        QStringList named = people.mid(0, kPeopleNamed);
        if (people.size() > kPeopleNamed)
            named.append(
                QCoreApplication::translate("AutoshareSummary", "%n more", nullptr, int(people.size() - kPeopleNamed)));
        whom = summaryTr("People marked for sharing automatically, with the addresses their photos go to: %1.")
                   .arg(named.join(QStringLiteral("; ")));
    }
    if (SharingAccount::automaticSharingOn())
        return summaryTr("Automatic sharing is on: new photos of the people marked for it are uploaded to your account "
                         "and shared with their e-mail addresses. %1")
            .arg(whom);
    return summaryTr("Automatic sharing is off: photos leave this computer only when you share them. Once \"Share new "
                     "photos of people marked for sharing automatically\" is on in the General preferences, new photos "
                     "of the people marked for it will be uploaded to your account and shared with their e-mail "
                     "addresses. %1")
        .arg(whom);
}
