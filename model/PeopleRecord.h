#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

// What the user told the program about people that the library file has no place for, kept in "People.json" in
// the library package (the library file stays as it is): the suggestions rejected (a face and the person it is
// not) and people's dates of birth, both by record identifiers, so a moved library keeps them. Written at once on
// every change (through a new file renamed over the old), since nothing else could make it again.
//
// The file: a JSON object {"version": 1, "rejected": [[face, person], ...], "born": {"person": "YYYY-MM-DD"}}.
// A file that cannot be read as that (damaged, cut short, of a later version, not ours) is moved aside as
// "People.json.unreadable" (then ".2", ...) and the record starts empty: nothing the user named is in it.
class PeopleRecord
{
public:
    static constexpr const char *FileName = "People.json";
    static constexpr int Version = 1;

    // The record of the open library, read from its package the first time it is asked for after the library
    // folder changed. Main thread.
    static PeopleRecord &shared();

    struct LoadOutcome
    {
        bool read = false; // a file was there and read
        QString keptAs; // where a file that could not be read went (empty: none, or it could not be moved)
        QString reason; // why it could not be read
    };
    LoadOutcome load(const QString &libraryDir);
    // The same unless this library's record is read already.
    void open(const QString &libraryDir);
    QString libraryDir() const { return m_libraryDir; }

    const std::set<std::pair<double, double>> &rejected() const { return m_rejected; }
    bool isRejected(double faceId, double personId) const { return m_rejected.count({faceId, personId}) > 0; }
    // Each writes the file; false (with the reason) when it could not be, the change then kept in memory and
    // written with the next one or by the library's next save (autosave, quit).
    bool setRejected(double faceId, double personId, bool rejected, QString *error = nullptr);

    std::optional<QDate> bornOn(double personId) const;
    bool setBornOn(double personId, const std::optional<QDate> &date, QString *error = nullptr);
    // Each person's date of birth as the photos' dates are numbered (milliseconds since the epoch, at the
    // start of that day, local time).
    std::map<double, double> bornNumbers() const;
    static double numberForBirth(const QDate &date);

    // Told of each date of birth set or taken away (who follows the dates: the suggestions).
    std::function<void(double personId)> bornChanged;

    // Writes the file when a change could not be written before.
    bool saveIfChanged(QString *error = nullptr);
    // The same for the shared record when it holds this library's (the library's save); true when nothing was due.
    // Main thread.
    static bool saveSharedIfChanged(const QString &libraryDir, QString *error = nullptr);

    static QByteArray encode(const std::set<std::pair<double, double>> &rejected, const std::map<double, QDate> &born);
    static bool decode(const QByteArray &bytes, std::set<std::pair<double, double>> *rejected,
                       std::map<double, QDate> *born, QString *reason);

private:
    static PeopleRecord &instance();
    bool write(QString *error);

    QString m_libraryDir;
    bool m_loaded = false;
    bool m_changed = false;
    std::set<std::pair<double, double>> m_rejected;
    std::map<double, QDate> m_born;
};
