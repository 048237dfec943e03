/*
 * Folds the library's records into one 64-bit number. Photos, boxes, tags, groups, events and
 * trash are walked in a fixed order, and each field goes into a Digest whose result depends on the
 * values and on their order. Both compute() overloads feed the same template, one with live
 * records and one with a snapshot's field blocks, and fieldsOf() hides the difference. The two
 * must hand over the same values in the same order, or an unchanged library would look changed.
 */
#include "LibraryFingerprint.h"

#include "LibrarySnapshot.h"
#include "ObjectManager.h"

#include <QDateTime>
#include <QRectF>
#include <QString>

#include <cstring>

namespace {

// A 64-bit digest that takes eight bytes a step: at every save it runs over every photo, face and tag, and a
// byte-at-a-time digest of a million photos cost the main thread a noticeable pause. Nothing stores it: it
// is only compared with the one taken at the previous save.
class Digest
{
public:
    void addWord(quint64 word)
    {
        // The rotation by 27 bits and the multiplications make the order of words matter, so two
        // swapped values give another result. The added constant keeps a zero state from staying
        // zero when zero words follow.
        m_value ^= word * 0x9E3779B97F4A7C15ull;
        m_value = ((m_value << 27) | (m_value >> 37)) * 0xC2B2AE3D27D4EB4Full + 0x165667B19E3779F9ull;
    }
    void add(const void *bytes, size_t length)
    {
        const auto *p = static_cast<const unsigned char *>(bytes);
        for (; length >= 8; p += 8, length -= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            addWord(word);
        }
        // The zero to seven bytes left over are padded with zeros and always added as a word: 20
        // bytes make two full words and a tail of four, 16 bytes two full words and an empty tail.
        quint64 tail = 0;
        std::memcpy(&tail, p, length);
        addWord(tail);
    }
    void add(double value)
    {
        // The bits are digested, not the number, so 0.0 and -0.0 count as different.
        quint64 word;
        std::memcpy(&word, &value, sizeof word);
        addWord(word);
    }
    void add(qint64 value) { addWord(quint64(value)); }
    void add(bool value) { add(qint64(value)); }
    void add(int value) { add(qint64(value)); }
    void add(const QString &text)
    {
        // The length goes first to keep neighbouring texts apart: "ab" then "c" differs from "a"
        // then "bc". It also tells a text from the same text with zero characters at its end.
        add(qint64(text.size()));
        add(text.constData(), size_t(text.size()) * sizeof(QChar));
    }
    void add(const QDateTime &date) { add(date.isValid() ? date.toMSecsSinceEpoch() : qint64(-1)); }
    void add(const QRectF &rect) { add(rect.x()), add(rect.y()), add(rect.width()), add(rect.height()); }
    quint64 value() const { return m_value; }

private:
    quint64 m_value = 0x27D4EB2F165667C5ull;
};

template<class Collection> qint64 countOf(const Collection &collection)
{
    return qint64(collection.count());
}

// A record's archived fields, from the record or from a snapshot's block.
template<class T> const typename T::Fields &fieldsOf(const std::shared_ptr<T> &record)
{
    return record->archivedFields().read();
}
template<class Fields> const Fields &fieldsOf(const std::shared_ptr<const Fields> &fields)
{
    return *fields;
}

template<class Photos, class Boxes, class Tags, class Groups, class TrashIds>
quint64 fingerprint(const Photos &photos, const Boxes &boxes, const Tags &tags, const Groups &groups,
                    qsizetype eventCount, qint64 trashCount, const TrashIds &trashIds)
{
    Digest d;
    d.add(countOf(photos));
    for (const auto &record : photos) {
        const auto &photo = fieldsOf(record);
        d.add(photo.objectId()), d.add(photo.m_rating), d.add(photo.m_rotation), d.add(photo.m_trash);
        d.add(photo.m_caption), d.add(photo.m_modDate);
    }
    d.add(countOf(boxes));
    for (const auto &record : boxes) {
        const auto &box = fieldsOf(record);
        // The tag is held weakly, so it is locked for the reading. -1 stands for a box with no
        // living tag, which makes a name taken off change the digest.
        const auto tag = box.m_tag.lock();
        d.add(box.objectId()), d.add(box.m_faceScaleRect), d.add(box.m_trash), d.add(tag ? tag->objectId() : -1.0);
    }
    d.add(countOf(tags));
    for (const auto &record : tags) {
        const auto &tag = fieldsOf(record);
        // Only the number of the tag's boxes goes in here; which box bears which tag is already
        // covered by the tag ids in the loop above.
        d.add(tag.objectId()), d.add(tag.m_name), d.add(tag.m_note), d.add(tag.m_modDate), d.add(tag.m_boxes.count());
        d.add(tag.m_person), d.add(qint64(tag.m_groups.size())), d.add(tag.m_emails.join(QLatin1Char('\n')));
        d.add(tag.m_keyBox ? tag.m_keyBox->objectId() : -1.0);
    }
    d.add(countOf(groups));
    for (const auto &group : groups)
        d.add(group->objectId()), d.add(group->name());
    // Events enter as a count alone. The trash enters as a count and its ids in order, so an
    // exchange of one trashed record for another shows as well.
    d.add(qint64(eventCount));
    d.add(trashCount);
    for (const double id : trashIds)
        d.add(id);
    return d.value();
}

} // namespace

quint64 LibraryFingerprint::compute(const ObjectManager &library)
{
    // The ids are gathered into a list to match the one a snapshot carries. Each record in the
    // trash must be non-null here.
    QList<double> trashIds;
    for (const auto &record : library.trash())
        trashIds.append(record->objectId());
    return fingerprint(library.photos(), library.boxes(), library.tags(), library.groups(),
                       qsizetype(library.events().count()), countOf(library.trash()), trashIds);
}

quint64 LibraryFingerprint::compute(const LibrarySnapshot &snapshot)
{
    return fingerprint(snapshot.photos, snapshot.boxes, snapshot.tags, snapshot.groups, snapshot.events.size(),
                       qint64(snapshot.trash.size()), snapshot.trashIds);
}
