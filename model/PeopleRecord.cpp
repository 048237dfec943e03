/*
 * Holds rejected face and person pairs and dates of birth in memory and mirrors them to a JSON
 * file in the library folder. Callers reach one process-wide record through shared, which loads
 * again when the library folder differs from the one held. Reading runs from load through decode,
 * writing from the two setters through write and encode. The file is written whole, so a failed
 * write needs no list of pending edits: m_changed stays set, and the next setter or saveIfChanged
 * writes everything again.
 */
#include "PeopleRecord.h"

#include "KeptCopy.h"
#include "LibraryFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

namespace {

// Far more than any library's record; a larger file is not ours.
constexpr qint64 MostBytes = 64 << 20;

bool isIdentifier(const QJsonValue &value)
{
    // A value that is no number yields -1, so text or null fails just as a negative number does; 0
    // passes.
    const double number = value.toDouble(-1);
    return value.isDouble() && number >= 0 && std::isfinite(number);
}

} // namespace

PeopleRecord &PeopleRecord::instance()
{
    static PeopleRecord record;
    return record;
}

PeopleRecord &PeopleRecord::shared()
{
    PeopleRecord &record = instance();
    record.open(LibraryFolders::libraryDir());
    return record;
}

bool PeopleRecord::saveSharedIfChanged(const QString &libraryDir, QString *error)
{
    // Taken from instance, not shared, because shared would open a library, and a save must not
    // read a file in or switch the record. A record that is not loaded, or that holds another
    // library, has nothing to write for this one, hence true.
    PeopleRecord &record = instance();
    return !record.m_loaded || record.m_libraryDir != libraryDir || record.saveIfChanged(error);
}

void PeopleRecord::open(const QString &libraryDir)
{
    if (!m_loaded || libraryDir != m_libraryDir)
        load(libraryDir);
}

PeopleRecord::LoadOutcome PeopleRecord::load(const QString &libraryDir)
{
    m_libraryDir = libraryDir;
    m_loaded = true;
    m_changed = false;
    m_rejected.clear();
    m_born.clear();
    LoadOutcome outcome;
    const QString path = QDir(libraryDir).filePath(QLatin1String(FileName));
    const QFileInfo info(path);
    // exists follows a link, so a link whose target is gone reports false. The second test keeps
    // such a link from passing as no file at all; it goes on to be moved aside below.
    if (!info.exists() && !info.isSymLink())
        return outcome;
    QByteArray bytes;
    bool readable = info.isFile() && !info.isSymLink();
    if (readable) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // Not damage: the file stays, and this run keeps its changes in memory until it can be read.
            outcome.reason = file.errorString();
            m_loaded = false;
            return outcome;
        }
        // One byte past the limit is enough to tell: 67108864 bytes pass, 67108865 are refused,
        // and no more than that is ever held in memory.
        bytes = file.read(MostBytes + 1);
        readable = bytes.size() <= MostBytes;
        if (!readable)
            outcome.reason = QStringLiteral("it is larger than a record of people can be");
    } else {
        outcome.reason = QStringLiteral("it is not a plain file");
    }
    if (readable && decode(bytes, &m_rejected, &m_born, &outcome.reason)) {
        outcome.read = true;
        return outcome;
    }
    // decode fills both containers as it goes, so a failure at the third pair leaves the first two
    // behind. Clearing keeps a half-read record out of use and out of the next write.
    m_rejected.clear();
    m_born.clear();
    // Done before load returns, since the next write puts the new record under this same name.
    outcome.keptAs = KeptCopy::moveAside(path, path + QStringLiteral(".unreadable"));
    qWarning("Corvane: %s: %s; %s", qPrintable(path), qPrintable(outcome.reason),
             outcome.keptAs.isEmpty() ? "it could not be kept aside"
                                      : qPrintable(QStringLiteral("kept as %1").arg(outcome.keptAs)));
    return outcome;
}

bool PeopleRecord::setRejected(double faceId, double personId, bool rejected, QString *error)
{
    // insert tells whether the pair was new and erase how many it took away (0 or 1), so repeating
    // a choice already recorded does not touch the file.
    const bool changed = rejected ? m_rejected.insert({faceId, personId}).second : m_rejected.erase({faceId, personId});
    if (!changed)
        return true;
    m_changed = true;
    return write(error);
}

std::optional<QDate> PeopleRecord::bornOn(double personId) const
{
    const auto it = m_born.find(personId);
    return it == m_born.end() ? std::nullopt : std::optional<QDate>(it->second);
}

bool PeopleRecord::setBornOn(double personId, const std::optional<QDate> &date, QString *error)
{
    // Comparing the optionals also covers no date against no date. An invalid date is not taken
    // in, because decode would refuse the whole file over it.
    if (bornOn(personId) == date || (date && !date->isValid()))
        return true;
    if (date)
        m_born[personId] = *date;
    else
        m_born.erase(personId);
    m_changed = true;
    const bool written = write(error);
    // Called even when the write failed, since the new date already counts in memory and bornOn
    // returns it.
    if (bornChanged)
        bornChanged(personId);
    return written;
}

double PeopleRecord::numberForBirth(const QDate &date)
{
    // The result depends on the time zone: 1 January 1970 gives 0 where local time was UTC and
    // -3600000 where it was an hour ahead. Dates before 1970 are negative.
    return double(QDateTime(date, QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch());
}

std::map<double, double> PeopleRecord::bornNumbers() const
{
    std::map<double, double> numbers;
    for (const auto &[person, date] : m_born)
        numbers[person] = numberForBirth(date);
    return numbers;
}

bool PeopleRecord::saveIfChanged(QString *error)
{
    return !m_changed || write(error);
}

bool PeopleRecord::write(QString *error)
{
    if (m_libraryDir.isEmpty() || !QFileInfo(m_libraryDir).isDir()) {
        if (error)
            *error = QStringLiteral("the library folder is not there");
        return false;
    }
    QSaveFile file(QDir(m_libraryDir).filePath(QLatin1String(FileName)));
    const QByteArray bytes = encode(m_rejected, m_born);
    // Evaluated left to right, so commit runs only after every byte was taken. On a full disk the
    // old file therefore stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Cleared only once commit has put the new file in place; the failure returns above leave it
    // as it was.
    m_changed = false;
    return true;
}

QByteArray PeopleRecord::encode(const std::set<std::pair<double, double>> &rejected,
                                const std::map<double, QDate> &born)
{
    QJsonArray pairs;
    for (const auto &[face, person] : rejected)
        pairs.append(QJsonArray {face, person});
    QJsonObject dates;
    // Object keys must be text, and seventeen significant digits bring a double back exactly;
    // person 42 gets the key "42".
    for (const auto &[person, date] : born)
        dates.insert(QString::number(person, 'g', 17), date.toString(Qt::ISODate));
    QJsonObject root;
    root.insert(QLatin1String("version"), Version);
    root.insert(QLatin1String("rejected"), pairs);
    root.insert(QLatin1String("born"), dates);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool PeopleRecord::decode(const QByteArray &bytes, std::set<std::pair<double, double>> *rejected,
                          std::map<double, QDate> *born, QString *reason)
{
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    if (document.isNull()) {
        *reason = QStringLiteral("it is no JSON (%1)").arg(parse.errorString());
        return false;
    }
    // A root that is an array gives an empty object here, which then fails the version test.
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QLatin1String("version"));
    // Tested before the contents, so a file of version 2 is refused for its version and not for a
    // layout it may not share.
    if (!version.isDouble() || version.toDouble() != Version) {
        *reason = version.isDouble() ? QStringLiteral("it is of version %1").arg(version.toDouble())
                                     : QStringLiteral("it is no record of people");
        return false;
    }
    const QJsonValue pairs = root.value(QLatin1String("rejected"));
    const QJsonValue dates = root.value(QLatin1String("born"));
    if (!pairs.isArray() || !dates.isObject()) {
        *reason = QStringLiteral("it is no record of people");
        return false;
    }
    for (const QJsonValue &value : pairs.toArray()) {
        const QJsonArray pair = value.toArray();
        // One bad pair refuses the whole file: [5, 12] passes, [5] and [5, -1] do not.
        if (pair.size() != 2 || !isIdentifier(pair[0]) || !isIdentifier(pair[1])) {
            *reason = QStringLiteral("a rejected suggestion cannot be read");
            return false;
        }
        rejected->insert({pair[0].toDouble(), pair[1].toDouble()});
    }
    const QJsonObject object = dates.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool isNumber = false;
        const double person = it.key().toDouble(&isNumber);
        // A value that is no string becomes empty text and so an invalid date, which is refused
        // below.
        const QDate date = QDate::fromString(it.value().toString(), Qt::ISODate);
        if (!isNumber || person < 0 || !std::isfinite(person) || !date.isValid()) {
            *reason = QStringLiteral("a date of birth cannot be read");
            return false;
        }
        (*born)[person] = date;
    }
    return true;
}
