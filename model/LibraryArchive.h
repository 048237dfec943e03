#pragma once

#include <QString>

#include <atomic>

// The library file "Corvane.data" in the library package: a keyed archive in the XML property-list form
// whose root object, under the key "root", is the object manager.
//
// Saving writes the archive into the package's "Backup" folder through a temporary file, flushes it to disk
// and then renames it over the library's copy, so a crash or a kill at any moment leaves either the previous
// library or the new one, complete. Loading never changes the file; a file that cannot be read is reported
// and the library stays empty (the caller decides what to tell the user).
class LibraryArchive
{
public:
    static constexpr const char *kLibraryFilename = "Corvane.data";
    static constexpr const char *kBackupFolder = "Backup";

    static QString libraryFilePath(const QString &libraryDir);

    // Registers the record, store and manager classes with the unarchiver (once).
    static void registerClasses();

    // Archives the shared object manager into the package. False (with a reason) when it could not be
    // written; the previous library file is then untouched.
    static bool save(const QString &libraryDir, QString *error = nullptr);

    // How far a load has come, for a progress bar: the loading thread writes it, any thread may read it
    // meanwhile. Reading and parsing the file count as steps; then the records made count against the
    // identifiers the library has handed out, so a library that deleted many records jumps from short of
    // the end to the end.
    class LoadProgress
    {
    public:
        // From 0 to 1.
        double fraction() const;

    private:
        friend class LibraryArchive;
        enum Stage { Reading, Parsing, MakingRecords, Done };
        std::atomic<int> m_stage {Reading};
        std::atomic<qint64> m_recordsMade {0};
        std::atomic<double> m_recordsExpected {0.0};
    };

    // Where a library file that a load could not take as it was (see ObjectManager::readRepairs) is kept as it
    // was, beside the library: "Corvane.data.unreadable", or when anything already stands there (an earlier
    // such copy, which is never replaced), the first of "Corvane.data.unreadable.2", ".3", ... that is free.
    // The path the last load of this library kept its copy at; the first name before any did.
    static QString unreadableCopyPath(const QString &libraryDir);
    // Whether the last load of this library kept its file as it was (see unreadableCopyPath).
    static bool fileAsItWasKept(const QString &libraryDir);

    enum class LoadResult { Loaded, NoLibrary, Failed };
    // Open: as the program opens its library, which may repair it (see ObjectManager::readRepairs) and keeps
    // the file as it was when it does. Inspect: only reads; no file of the package is made, renamed or changed.
    enum class LoadMode { Open, Inspect };
    // Reads the package's library into the shared object manager, which must be empty. A missing file is
    // NoLibrary; a damaged one is Failed, with the reason, and leaves a fresh empty manager. `progress`, when
    // given, follows the load. A library loaded with records renumbered is first kept as it was (see
    // unreadableCopyPath), before any save writes over it.
    static LoadResult load(const QString &libraryDir, QString *error = nullptr, LoadProgress *progress = nullptr,
                           LoadMode mode = LoadMode::Open);
};
