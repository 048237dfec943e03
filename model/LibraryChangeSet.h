#pragma once

#include "Codable.h"
#include "Record.h"

#include <QList>
#include <QVariantList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// One entry of the library's change journal: what changed in the library since the entry before, as the
// records' new states rather than as the edits that made them, so that an entry read twice does what it did
// once. Records are written as the library archive writes them (the same classes and keys); the long lists
// (photos, boxes) name the members that joined or changed and those that left, the short ones (tags, groups,
// events, the trash) their whole order when it changed.
class LibraryChangeSet : public platform::Codable
{
public:
    using Encodable = std::shared_ptr<const platform::Codable>;

    QString className() const override { return QStringLiteral("LibraryChanges"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;
    static void registerCodableClass();

    // The entry as the journal keeps it: a keyed archive (XML) under "root". Empty when it cannot be encoded.
    QByteArray archived(QString *error = nullptr) const;
    // Null when the bytes hold no entry.
    static std::shared_ptr<LibraryChangeSet> fromArchived(const QByteArray &bytes, QString *error = nullptr);

    bool isEmpty() const;

    int version = 0;
    double objectCount = 0;
    int eventColor = 0;
    // Written: what the library's records keep (their shared fields, or copies). Read: the records made from them.
    QList<Encodable> records;
    QList<RecordPtr> readRecords;
    QList<double> photos, boxes;
    QList<double> photosRemoved, boxesRemoved;
    std::optional<QList<double>> tagOrder, groupOrder, eventOrder, trashOrder;
    // The saved slideshow settings, all of them, when they changed.
    std::optional<QVariantList> slideshows;
    // Kept alive until the entry is written: the records that the written fields name weakly.
    std::vector<std::shared_ptr<const void>> keepAlive;
};
