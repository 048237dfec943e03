/*
 * Builds AppleScript texts for iPhoto and returns them as strings; nothing here runs them. Paths
 * and tag names handed in pass through stringLiteral, directly or by way of listLiteral, before
 * they are put into a script.
 */
#include "KeywordExportScript.h"

QString KeywordExportScript::stringLiteral(const QString &text)
{
    QString escaped = text;
    // Backslashes go first: done after the quotes, this would double the backslash just put before
    // each quote. With this order a"b becomes "a\"b".
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Order and duplicates are kept. An empty list, or one of empty names only, gives "{}", which
// assignKeywords tests for.
QString KeywordExportScript::listLiteral(const QStringList &names)
{
    QStringList literals;
    for (const QString &name : names)
        if (!name.isEmpty())
            literals << stringLiteral(name);
    return QLatin1Char('{') + literals.join(QLatin1String(", ")) + QLatin1Char('}');
}

QString KeywordExportScript::importKeywordPhoto(const QString &keywordPhotoPath)
{
    return QStringLiteral("tell application \"iPhoto\"\n"
                          "  import from POSIX file %1\n"
                          "end tell\n"
                          "delay 2\n")
        .arg(stringLiteral(keywordPhotoPath));
}

QString KeywordExportScript::assignKeywords(const QString &imagePath, const QStringList &names)
{
    if (listLiteral(names) == QLatin1String("{}"))
        return QString();
    // Both texts go in with one arg call, so a "%2" inside the path is not taken for the place of
    // the names.
    return QStringLiteral("tell application \"iPhoto\"\n"
                          "  select photo library album\n"
                          "  considering case\n"
                          "    repeat with p in (every photo whose image path is %1)\n"
                          "      select p\n"
                          "      repeat with k in %2\n"
                          "        assign keyword string k\n"
                          "      end repeat\n"
                          "    end repeat\n"
                          "  end considering\n"
                          "end tell\n")
        .arg(stringLiteral(imagePath), listLiteral(names));
}

QString KeywordExportScript::removeKeywordPhoto()
{
    // Goes by the photo's name, not by the path given to importKeywordPhoto, so every library
    // photo of this name is removed.
    return QStringLiteral("tell application \"iPhoto\"\n"
                          "  remove (every photo of photo library album whose name is \"keyword_synch_vrk\")\n"
                          "end tell\n");
}
