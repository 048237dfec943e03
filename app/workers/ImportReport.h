#pragma once

#include <NamesFromFiles.h>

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
        // The photo in the trash that has this file (the reason is then inTrashReason()), else 0.
        double trashedPhotoId = 0;
    };

    int imported = 0;
    QList<NotImported> notImported;
    // Photos that came into the running library but could not be saved with it: named in the line, not counted
    // as imported. The window shows them, and the failed save's bar says why they are not kept.
    QList<NotImported> notKept;

    // What came along from the names, ratings and places other organisers wrote: counts, and a note for each
    // picture whose files held something that was left out or could not be followed ({picture, note}).
    int facesNamed = 0;
    int tagsMade = 0;
    int ratingsTaken = 0;
    QList<NotImported> nameNotes;
    void addNames(const QString &path, const QStringList &problems, const NamesFromFiles::Result &names);
    // "names: F faces named (T new tags), R ratings; notes: NAME (NOTE; NOTE), ..." (the first NamedInLine
    // pictures named); empty when the files brought nothing and said nothing.
    QString namesLine() const;
    // The bar's text for the notes: the first NamedInAlert pictures with their first note, then how many more.
    QString namesAlertText() const;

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
    // The reason given for a file whose photo is in the trash: it is not added again, and can be put back.
    static QString inTrashReason();
    // The photos in the trash that files of the import belong to, in the files' order.
    QList<double> photosInTrash() const;
    // The bar that offers to put them back: the file by name when there is one, else how many.
    QString trashText() const;
    // Whether files were left out for another reason than that their photos are in the trash.
    bool leftOutBesidesTrash() const;
    // Whether every file left out was in the library already: nothing went wrong.
    bool onlyAlreadyInLibrary() const;

    static constexpr int NamedInAlert = 3;
    static QString alertTextNaming(const QList<NotImported> &files);
    static constexpr int LongestNameInAlert = 24;
};
