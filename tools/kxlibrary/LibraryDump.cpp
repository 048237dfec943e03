/*
 * Turns a library into text, one line for each record or list, so that two libraries can be
 * compared line by line. libraryDump() puts the parts in a fixed order and hands each collection
 * of records to sortedLines(), which sorts by identifier and calls the line function for that
 * kind. Relations are written as identifiers and not followed, so records that refer to each other
 * cause no endless walk. Nothing is kept between calls.
 */
#include "LibraryDump.h"

#include "Dates.h"
#include "KXDataDictionary.h"
#include "LibraryFolders.h"
#include "ObjectManager.h"

#include <QStringList>

#include <algorithm>

namespace {

// A missing relation gives a dash, so the field keeps its place in the line: a box without a tag
// ends in "|-".
QString id(const RecordPtr &record)
{
    return record ? LibraryFolders::identifierText(record->objectId()) : QStringLiteral("-");
}

// Keeps three cases apart: no valid date, the distant past, and a real time in whole seconds since
// 1970. Fractions of a second do not show, so dates that differ only by them can read the same.
QString date(const QDateTime &d)
{
    if (!d.isValid())
        return QStringLiteral("none");
    return platform::isDistantPast(d) ? QStringLiteral("past") : QString::number(platform::secondsSince1970(d), 'f', 0);
}

// Keeps the order of the range and does not sort, so for the queues the order is part of what is
// compared.
template<class Range> QString ids(const Range &records)
{
    QStringList list;
    for (const auto &record : records)
        list << id(record);
    return list.join(QLatin1Char(','));
}

// Copies the records into a list first, because the collection itself is not to be reordered. The
// elements become RecordPtr, which lets one function serve every kind; the line function casts
// back to the type it needs. An empty collection adds no line.
template<class Set> QStringList sortedLines(const Set &set, const std::function<QString(const RecordPtr &)> &line)
{
    QList<RecordPtr> records;
    for (const auto &record : set)
        records << record;
    std::sort(records.begin(), records.end(),
              [](const RecordPtr &a, const RecordPtr &b) { return a->objectId() < b->objectId(); });
    QStringList lines;
    for (const auto &record : records)
        lines << line(record);
    return lines;
}

// A record that is not a photo still gets a line with its identifier, so it shows in the dump and
// is not dropped.
QString photoLine(const RecordPtr &record)
{
    auto p = std::dynamic_pointer_cast<Photo>(record);
    if (!p)
        return QStringLiteral("record ") + id(record);
    QStringList tags;
    // The photo's tags are counted, and the count follows the identifier: a tag held twice ends in
    // "x2". This shows a count that has gone wrong even when the set of tags is the same.
    for (const auto &t : p->tags())
        tags << id(t) + QLatin1Char('x') + QString::number(p->tags().countForObject(t));
    return QStringList {QStringLiteral("photo"),
                        id(p),
                        p->guid(),
                        p->iPhotoId() ? QString::number(*p->iPhotoId()) : QStringLiteral("nil"),
                        p->caption(),
                        QString::number(p->rating()),
                        QString::number(p->rotation()),
                        QString::number(p->faceDetected()),
                        date(p->date()),
                        QString::number(p->aspectRatio(), 'f', 3),
                        id(p->event()),
                        QStringLiteral("boxes=") + ids(p->boxes()),
                        QStringLiteral("tags=") + tags.join(QLatin1Char(','))}
        .join(QLatin1Char('|'));
}

QString boxLine(const RecordPtr &record)
{
    auto b = std::dynamic_pointer_cast<Box>(record);
    if (!b)
        return QStringLiteral("record ") + id(record);
    const QRectF r = b->faceScaleRect();
    return QStringList {QStringLiteral("box"), id(b),
                        QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()),
                        id(b->photo()), id(b->tag())}
        .join(QLatin1Char('|'));
}

QString tagLine(const RecordPtr &record)
{
    auto t = std::dynamic_pointer_cast<Tag>(record);
    return t ? QStringList {QStringLiteral("tag"), id(t), t->name()}.join(QLatin1Char('|')) : id(record);
}

// Lists the photos the event itself stores, while a photo's line names the event it points to.
// Having both sides in the text shows a relation that holds in one direction only.
QString eventLine(const RecordPtr &record)
{
    auto e = std::dynamic_pointer_cast<Event>(record);
    if (!e)
        return id(record);
    return QStringList {QStringLiteral("event"),
                        id(e),
                        e->name(),
                        date(e->date()),
                        e->iPhotoId() ? QString::number(*e->iPhotoId()) : QStringLiteral("nil"),
                        QStringLiteral("photos=") + ids(e->storedPhotos())}
        .join(QLatin1Char('|'));
}

} // namespace

QString libraryDump(ObjectManager &manager)
{
    QStringList lines;
    lines << QStringLiteral("objectCount %1").arg(LibraryFolders::identifierText(manager.objectCount()));
    lines << QStringLiteral("eventColor %1").arg(manager.eventColor());
    lines << sortedLines(manager.photos(), photoLine);
    lines << sortedLines(manager.boxes(), boxLine);
    // The library's own order of the tags is written apart, since the sorted lines that follow
    // would hide a change in it.
    QStringList tagOrder;
    for (const auto &tag : manager.tags())
        tagOrder << id(tag);
    lines << QStringLiteral("tag order ") + tagOrder.join(QLatin1Char(','));
    lines << sortedLines(manager.tags(), tagLine);
    lines << sortedLines(manager.groups(), [](const RecordPtr &r) { return QStringLiteral("group ") + id(r); });
    lines << sortedLines(manager.events(), eventLine);
    lines << sortedLines(manager.trash(), [](const RecordPtr &r) { return QStringLiteral("trash ") + id(r); });
    // Sorted by guid, so the text does not depend on the order in which the map gives its keys. A
    // guid whose photo is null is kept and written as "deleted", which differs from a guid that is
    // not in the map.
    QStringList guids = manager.iPhotoMap().keys();
    guids.sort();
    for (const QString &guid : guids) {
        const PhotoPtr photo = manager.iPhotoMap().value(guid);
        lines << QStringLiteral("iPhoto %1 -> %2").arg(guid, photo ? id(photo) : QStringLiteral("deleted"));
    }
    lines << QStringLiteral("faceDetectQueue ") + ids(manager.faceDetectQueue());
    lines << QStringLiteral("boxesToCreate ") + ids(manager.boxesToCreate());
    // Only the keys of the two thumbnail stores are written, so a thumbnail that is missing or
    // left over shows, but a changed picture under the same key does not.
    QStringList photoKeys, boxKeys;
    for (double key : manager.fastPhotoGridThumbnails()->storedKeys())
        photoKeys << LibraryFolders::identifierText(key);
    for (double key : manager.fastBoxGridThumbnails()->storedKeys())
        boxKeys << LibraryFolders::identifierText(key);
    lines << QStringLiteral("fastPhotoGrid ") + photoKeys.join(QLatin1Char(','));
    lines << QStringLiteral("fastBoxGrid ") + boxKeys.join(QLatin1Char(','));
    // The closing line break ends the last line too, so the caller can print the text as it is.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
