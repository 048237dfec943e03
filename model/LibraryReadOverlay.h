#pragma once

#include "Record.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QVariantList>

#include <array>
#include <memory>
#include <optional>

class LibraryChangeSet;

// The change journal's entries folded into one change on top of the library file: read with the library, it
// replaces each record the entries wrote by its last state, leaves out what they removed and adds what they
// added, so that the library reads as it was at the last entry. The entries are given as the journal keeps
// them and decoded by the library's read, which knows how its records are read.
class LibraryReadOverlay
{
public:
    enum List { Photos, Boxes, Tags, Groups, Events, Trash, ListCount };

    void addEntry(QByteArray archived) { m_entries.append(std::move(archived)); }
    bool isEmpty() const { return m_entries.isEmpty() && !m_decoded; }
    qsizetype entryCount() const { return m_entries.size(); }

    // Reads the entries (once) and folds them. An entry that cannot be read ends the fold there: the entries
    // after it changed what it changed. The number of entries taken.
    qsizetype decode();
    // Folds one read entry on top of those before it.
    void fold(const LibraryChangeSet &changes);

    std::optional<double> objectCount() const { return m_objectCount; }
    std::optional<int> eventColor() const { return m_eventColor; }
    // The saved slideshow settings as the last entry that changed them left them.
    const std::optional<QVariantList> &slideshows() const { return m_slideshows; }

    // The list as the library file holds it, changed as the entries say.
    template<class T> void apply(List list, QList<std::shared_ptr<T>> &records) const
    {
        const bool ordered = m_order[list].has_value();
        if (m_records.isEmpty() && m_removed[list].isEmpty() && !ordered)
            return;
        QList<std::shared_ptr<T>> result;
        if (ordered) {
            QHash<double, std::shared_ptr<T>> read;
            for (const auto &record : std::as_const(records))
                if (record)
                    read.insert(record->objectId(), record);
            result.reserve(m_order[list]->size());
            for (double id : *m_order[list])
                if (auto record = replacement<T>(id); record || (record = read.value(id)))
                    result.append(std::move(record));
            records = std::move(result);
            return;
        }
        result.reserve(records.size() + m_members[list].size());
        QSet<double> replaced;
        for (const auto &record : std::as_const(records)) {
            if (!record) {
                result.append(record);
                continue;
            }
            const double id = record->objectId();
            if (m_removed[list].contains(id))
                continue;
            if (auto newer = replacement<T>(id)) {
                replaced.insert(id);
                result.append(std::move(newer));
            } else {
                result.append(record);
            }
        }
        for (double id : m_added[list])
            if (m_members[list].contains(id) && !replaced.contains(id))
                if (auto record = replacement<T>(id)) {
                    replaced.insert(id);
                    result.append(std::move(record));
                }
        records = std::move(result);
    }

private:
    template<class T> std::shared_ptr<T> replacement(double id) const
    {
        const auto found = m_records.constFind(id);
        if (found == m_records.cend())
            return nullptr;
        if constexpr (std::is_same_v<T, Record>)
            return *found;
        else
            return std::dynamic_pointer_cast<T>(*found);
    }

    QList<QByteArray> m_entries;
    bool m_decoded = false;
    QHash<double, RecordPtr> m_records;
    // Photos and boxes: the members that joined or changed, in the order they first did, and those that are
    // members at the last entry; those that left.
    std::array<QList<double>, ListCount> m_added;
    std::array<QSet<double>, ListCount> m_members;
    std::array<QSet<double>, ListCount> m_removed;
    // Tags, groups, events and the trash: their whole order, when an entry gave it.
    std::array<std::optional<QList<double>>, ListCount> m_order;
    std::optional<double> m_objectCount;
    std::optional<int> m_eventColor;
    std::optional<QVariantList> m_slideshows;
};
