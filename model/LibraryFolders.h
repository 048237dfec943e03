#pragma once

#include <QString>

// The library package and its folders: the picture aliases ("Photo/Original"), the thumbnails
// ("Photo/Thumb") and the face images ("Tag"). The package lies in the user's Pictures folder unless a
// root was set (tests and benchmarks point it at a folder of their own).
class LibraryFolders
{
public:
    static QString libraryDir();
    static QString originalDir();
    static QString thumbDir();
    static QString iconDir();

    // Whether the package's own folders ("Backup", "Photo", "Photo/Original", "Photo/Thumb", "Tag") are
    // real folders or absent. A symbolic link or any other file in their place would make saving and
    // importing write or delete files outside the package, so such a package is refused: false, with the
    // reason in *error. The package folder itself may be a link.
    static bool packageFoldersAreSafe(const QString &packageDir, QString *error);

    // An empty root goes back to the package in the Pictures folder.
    static void setLibraryDir(const QString &root);

    // While one lives, libraryDir() answers what it was when this was made, without asking the system for
    // the Pictures folder again: a library being read asks once per photo, on several threads. A hold made
    // while another lives changes nothing; setLibraryDir() takes effect once the hold ends.
    class Held
    {
    public:
        Held();
        ~Held();
        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;

    private:
        bool m_holds = false;
    };

    // The text of a record identifier in file names: plain decimal digits for whole numbers ("42", never
    // "42.0" or "4.2e+01").
    static QString identifierText(double identifier);
};
