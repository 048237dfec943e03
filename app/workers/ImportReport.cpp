#include "ImportReport.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace {

QString shortened(const QString &name, qsizetype longest)
{
    // The bar has one line: a long name keeps its start and its end.
    if (name.size() <= longest)
        return name;
    return name.left(longest / 2 - 1) + QChar(0x2026) + name.right(longest / 2);
}

// The name as it stands in a line of text: as it is, unless it holds a control character or could be read as more
// than one name (", " and " (" separate the line's names and reasons, and a leading quote opens a quoted name);
// then in double quotes, with backslash escapes for the quote, the backslash and each control character.
QString quotedForLine(const QString &name)
{
    const bool plain
        = std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20 || c == u'\x7f'; })
        && !name.contains(QLatin1String(", ")) && !name.contains(QLatin1String(" (")) && !name.startsWith(u'"');
    if (plain)
        return name;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : name) {
        switch (c.unicode()) {
        case u'"':
            quoted += QStringLiteral("\\\"");
            break;
        case u'\\':
            quoted += QStringLiteral("\\\\");
            break;
        case u'\n':
            quoted += QStringLiteral("\\n");
            break;
        case u'\r':
            quoted += QStringLiteral("\\r");
            break;
        case u'\t':
            quoted += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20 || c == u'\x7f')
                quoted += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                quoted += c;
        }
    }
    return quoted + u'"';
}

QString nameOf(const ImportReport::NotImported &file)
{
    return QFileInfo(file.path).fileName();
}

} // namespace

void ImportReport::markNotKept(const QStringList &paths, const QString &cause)
{
    imported -= int(paths.size());
    const QString reason = cause.isEmpty()
        ? QCoreApplication::translate("ImportReport", "not kept: the library could not be saved")
        : QCoreApplication::translate("ImportReport", "not kept: %1").arg(cause);
    for (const QString &path : paths)
        notKept.append({path, reason});
}

QString ImportReport::alreadyInLibraryReason()
{
    return QCoreApplication::translate("ImportReport", "already in the library");
}

int ImportReport::alreadyInLibrary() const
{
    const QString reason = alreadyInLibraryReason();
    return int(std::count_if(notImported.begin(), notImported.end(),
                             [&](const NotImported &file) { return file.reason == reason; }));
}

QString ImportReport::inTrashReason()
{
    return QCoreApplication::translate("ImportReport", "in the Trash");
}

QList<double> ImportReport::photosInTrash() const
{
    QList<double> photos;
    for (const NotImported &file : notImported)
        if (file.trashedPhotoId != 0 && !photos.contains(file.trashedPhotoId))
            photos.append(file.trashedPhotoId);
    return photos;
}

QString ImportReport::trashText() const
{
    QList<NotImported> files;
    for (const NotImported &file : notImported)
        if (file.trashedPhotoId != 0)
            files.append(file);
    if (files.size() == 1)
        return QCoreApplication::translate("ImportReport", "%1 is a photo in the Trash.")
            .arg(shortened(nameOf(files.first()), LongestNameInAlert));
    return QCoreApplication::translate("ImportReport", "%1 files are photos in the Trash.")
        .arg(files.size());
}

bool ImportReport::leftOutBesidesTrash() const
{
    return !notKept.isEmpty()
        || std::any_of(notImported.begin(), notImported.end(),
                       [](const NotImported &file) { return file.trashedPhotoId == 0; });
}

bool ImportReport::onlyAlreadyInLibrary() const
{
    const QString reason = alreadyInLibraryReason();
    return notKept.isEmpty() && alreadyInLibrary() > 0
        && std::all_of(notImported.begin(), notImported.end(), [&](const NotImported &file) {
               return file.reason == reason || file.trashedPhotoId != 0;
           });
}

QString ImportReport::alertText() const
{
    // The files that were in the library already are only counted.
    const int already = alreadyInLibrary();
    // Short: the bar has one line, and it shares it with the names of the others.
    const QString alreadyText = already == 1
        ? QCoreApplication::translate("ImportReport", "1 file was already in the library.")
        : QCoreApplication::translate("ImportReport", "%1 files were already in the library.").arg(already);
    QList<NotImported> others;
    // Files whose photos are in the trash have a bar of their own.
    for (const NotImported &file : notImported + notKept)
        if (file.reason != alreadyInLibraryReason() && file.trashedPhotoId == 0)
            others.append(file);
    if (others.isEmpty())
        return alreadyText;
    QString text = alertTextNaming(others);
    if (already > 0)
        text += u' ' + alreadyText;
    return text;
}

QString ImportReport::alertTextNaming(const QList<NotImported> &notImported)
{
    QStringList parts;
    const QList<NotImported> named = notImported.mid(0, NamedInAlert);
    for (qsizetype i = 0; i < named.size(); ++i) {
        QString part = shortened(nameOf(named[i]), LongestNameInAlert);
        if (i + 1 == named.size() || named[i + 1].reason != named[i].reason)
            part += QStringLiteral(" (%1)").arg(named[i].reason);
        parts.append(part);
    }
    const qsizetype more = notImported.size() - named.size();
    const QString list = parts.join(QStringLiteral(", "));
    if (more > 0)
        return QCoreApplication::translate("ImportReport", "Not imported: %1 and %n more.", nullptr, int(more))
            .arg(list);
    return QCoreApplication::translate("ImportReport", "Not imported: %1.").arg(list);
}

QString ImportReport::summaryLine() const
{
    const QList<NotImported> all = notImported + notKept;
    QString line = QStringLiteral("import: %1 %2 imported; %3 %4 not imported")
                       .arg(imported)
                       .arg(imported == 1 ? QLatin1String("photo") : QLatin1String("photos"))
                       .arg(all.size())
                       .arg(all.size() == 1 ? QLatin1String("file") : QLatin1String("files"));
    if (all.isEmpty())
        return line;
    QStringList names;
    for (const NotImported &file : all.mid(0, NamedInLine))
        names.append(QStringLiteral("%1 (%2)").arg(quotedForLine(nameOf(file)), file.reason));
    line += QStringLiteral(": ") + names.join(QStringLiteral(", "));
    if (all.size() > NamedInLine)
        line += QStringLiteral(" and %1 more").arg(all.size() - NamedInLine);
    return line;
}

void ImportReport::addNames(const QString &path, const QStringList &problems, const NamesFromFiles::Result &names)
{
    facesNamed += names.facesNamed;
    tagsMade += names.tagsMade;
    ratingsTaken += names.rated ? 1 : 0;
    const QStringList notes = problems + names.notes;
    if (!notes.isEmpty())
        nameNotes.append({path, notes.join(QStringLiteral("; "))});
}

QString ImportReport::namesLine() const
{
    if (facesNamed == 0 && ratingsTaken == 0 && nameNotes.isEmpty())
        return {};
    QString line = QStringLiteral("names: %1 %2 named (%3 new %4), %5 %6")
                       .arg(facesNamed)
                       .arg(facesNamed == 1 ? QLatin1String("face") : QLatin1String("faces"))
                       .arg(tagsMade)
                       .arg(tagsMade == 1 ? QLatin1String("tag") : QLatin1String("tags"))
                       .arg(ratingsTaken)
                       .arg(ratingsTaken == 1 ? QLatin1String("rating") : QLatin1String("ratings"));
    if (nameNotes.isEmpty())
        return line;
    QStringList named;
    for (const NotImported &note : nameNotes.mid(0, NamedInLine))
        named.append(QStringLiteral("%1 (%2)").arg(quotedForLine(nameOf(note)), note.reason));
    line += QStringLiteral("; notes: ") + named.join(QStringLiteral(", "));
    if (nameNotes.size() > NamedInLine)
        line += QStringLiteral(" and %1 more").arg(nameNotes.size() - NamedInLine);
    return line;
}

QString ImportReport::namesAlertText() const
{
    if (nameNotes.isEmpty())
        return {};
    QStringList parts;
    for (const NotImported &note : nameNotes.mid(0, NamedInAlert))
        parts.append(QStringLiteral("%1 (%2)").arg(shortened(nameOf(note), LongestNameInAlert),
                                                   note.reason.section(QStringLiteral("; "), 0, 0).left(120)));
    const qsizetype more = nameNotes.size() - NamedInAlert;
    if (more > 0)
        return QCoreApplication::translate("ImportReport", "Names in the files: %1 and %n more.", nullptr, int(more))
            .arg(parts.join(QStringLiteral(", ")));
    return QCoreApplication::translate("ImportReport", "Names in the files: %1.").arg(parts.join(QStringLiteral(", ")));
}
