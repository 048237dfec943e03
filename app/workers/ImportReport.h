#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What one import did: how many photos came in, and each file that did not, with the reason.
class ImportReport
{
public:
    struct NotImported
    {
        QString path;
        QString reason;
    };

    int imported = 0;
    QList<NotImported> notImported;
    // Photos that came into the running library but could not be saved with it: named in the line, not counted
    // as imported. The window shows them, and the failed save's bar says why they are not kept.
    QList<NotImported> notKept;

    // Whether every file chosen came in and was kept.
    bool complete() const { return notImported.isEmpty() && notKept.isEmpty(); }

    // The photos of `paths`, counted as imported, were not kept, for the cause given ("not kept: CAUSE"; an empty cause
    // says only that the library could not be saved).
    void markNotKept(const QStringList &paths, const QString &cause);

    // The alert bar's text: the first three files by name with their reasons (files of one reason in a row share
    // it), then how many more; the files that were in the library already are counted, not named.
    QString alertText() const;
    // The line "--import" prints: "import: N photos imported; M files not imported: NAME (REASON), ...", the first
    // NamedInLine files named and the rest counted (" and K more"). A name holding a line break or another control
    // character is quoted, its specials escaped, so the line stays one.
    QString summaryLine() const;
    static constexpr int NamedInLine = 100;

    // The reason given for a file the library holds already (by this path or another): it is not added again.
    static QString alreadyInLibraryReason();
    // How many of the files not imported were in the library already.
    int alreadyInLibrary() const;

    static constexpr int NamedInAlert = 3;
    static QString alertTextNaming(const QList<NotImported> &files);
    static constexpr int LongestNameInAlert = 24;
};
