#include "StatusText.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("StatusText", text);
}

// "%d %@" with the noun for one, for all shown, or "of %d <nouns>" when a filter hides some ("0 of 1 photo" when
// the one there is hidden).
QString shownPart(int shown, int total, const char *one, const char *all, const char *ofOne, const char *ofTotal)
{
    QString noun;
    if (shown == 1 && total == 1)
        noun = tr(one);
    else if (shown == total)
        noun = tr(all);
    else if (total == 1)
        noun = tr(ofOne);
    else
        noun = tr(ofTotal).arg(total);
    return QStringLiteral("%1 %2").arg(shown).arg(noun);
}

} // namespace

QString StatusText::text(const Counts &counts)
{
    QStringList parts;
    // A search that finds none still says how many photos it looked through.
    if (counts.shownPhotos > 0 || (counts.libraryPhotos > 0 && !counts.importing)) {
        if (counts.importing)
            parts << QStringLiteral("%1 %2")
                         .arg(counts.libraryPhotos)
                         .arg(counts.libraryPhotos == 1 ? tr("photo") : tr("photos"));
        else
            parts << shownPart(counts.shownPhotos, counts.libraryPhotos, "photo", "photos", "of 1 photo",
                               "of %1 photos");
    }
    if (counts.untaggedFaces > 0)
        parts << QStringLiteral("%1 %2")
                     .arg(counts.untaggedFaces)
                     .arg(counts.untaggedFaces == 1 ? tr("unidentified face") : tr("unidentified faces"));
    if (counts.shownTags > 0)
        parts << shownPart(counts.shownTags, counts.libraryTags, "tag", "tags", "of 1 tag", "of %1 tags");
    return parts.join(QStringLiteral(", "));
}
