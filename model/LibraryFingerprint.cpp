#include "LibraryFingerprint.h"

#include "ObjectManager.h"

#include <QDateTime>
#include <QRectF>
#include <QString>

#include <cstring>

namespace {

// FNV-1a, 64 bits.
class Digest
{
public:
    void add(const void *bytes, size_t length)
    {
        const auto *p = static_cast<const unsigned char *>(bytes);
        for (size_t i = 0; i < length; ++i) {
            m_value ^= p[i];
            m_value *= 1099511628211ull;
        }
    }
    void add(double value) { add(&value, sizeof value); }
    void add(qint64 value) { add(&value, sizeof value); }
    void add(bool value) { add(qint64(value)); }
    void add(int value) { add(qint64(value)); }
    void add(const QString &text)
    {
        add(qint64(text.size()));
        add(text.constData(), size_t(text.size()) * sizeof(QChar));
    }
    void add(const QDateTime &date) { add(date.isValid() ? date.toMSecsSinceEpoch() : qint64(-1)); }
    void add(const QRectF &rect) { add(rect.x()), add(rect.y()), add(rect.width()), add(rect.height()); }
    quint64 value() const { return m_value; }

private:
    quint64 m_value = 14695981039346656037ull;
};

} // namespace

quint64 LibraryFingerprint::compute(const ObjectManager &library)
{
    Digest d;
    d.add(qint64(library.photos().count()));
    for (const auto &photo : library.photos()) {
        d.add(photo->objectId()), d.add(photo->rating()), d.add(photo->rotation()), d.add(photo->trash());
        d.add(photo->caption()), d.add(photo->modDate());
    }
    d.add(qint64(library.boxes().count()));
    for (const auto &box : library.boxes()) {
        const auto tag = box->tag();
        d.add(box->objectId()), d.add(box->faceScaleRect()), d.add(box->trash()), d.add(tag ? tag->objectId() : -1.0);
    }
    d.add(qint64(library.tags().count()));
    for (const auto &tag : library.tags()) {
        d.add(tag->objectId()), d.add(tag->name()), d.add(tag->note()), d.add(tag->modDate()), d.add(tag->boxCount());
        d.add(tag->person()), d.add(qint64(tag->groups().size())), d.add(tag->emails().join(QLatin1Char('\n')));
        const auto key = tag->keyBox();
        d.add(key ? key->objectId() : -1.0);
    }
    d.add(qint64(library.groups().count()));
    for (const auto &group : library.groups())
        d.add(group->objectId()), d.add(group->name());
    d.add(qint64(library.events().count()));
    d.add(qint64(library.trash().count()));
    for (const auto &record : library.trash())
        d.add(record->objectId());
    return d.value();
}
