#pragma once

#include <QString>
#include <QStringList>

// The scripts that teach the photo application the library's tag names as keywords and put them on its photos.
// Every text placed into a script (paths, tag names) is written as a string literal with its backslashes and
// double quotes escaped, so that no name or path can change what the script does. There is no such application
// to run them on this system: the export tells the user so, and the scripts stay for a runner that could.
class KeywordExportScript
{
public:
    static QString stringLiteral(const QString &text);
    // {"a", "b"}: the names that are not empty, each a string literal.
    static QString listLiteral(const QStringList &names);
    static QString importKeywordPhoto(const QString &keywordPhotoPath);
    // Empty when no name is left to assign.
    static QString assignKeywords(const QString &imagePath, const QStringList &names);
    static QString removeKeywordPhoto();
};
