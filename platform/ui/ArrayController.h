#pragma once

#include "Observable.h"
#include "Predicate.h"
#include "SortDescriptor.h"

#include <QList>

#include <memory>
#include <optional>
#include <vector>

namespace platform {

// Arranges a content array for display: filtered by a predicate, ordered by sort descriptors, with a
// selection of arranged positions. Publishes "content", "arrangedObjects", "selectionIndexes" and
// "selectedObjects" by key-value observing. The selection follows its objects when the arrangement changes.
class ArrayController : public Observable
{
public:
    using Object = std::shared_ptr<Observable>;
    using Objects = QList<Object>;

    ArrayController();

    const Objects &content() const { return m_content; }
    void setContent(const Objects &content);

    const std::optional<Predicate> &filterPredicate() const { return m_filter; }
    void setFilterPredicate(std::optional<Predicate> predicate);

    const std::vector<SortDescriptor> &sortDescriptors() const { return m_sortDescriptors; }
    void setSortDescriptors(std::vector<SortDescriptor> descriptors);

    // Re-applies filter and order, after the objects' values changed.
    void rearrangeObjects();

    const Objects &arrangedObjects() const { return m_arranged; }

    // Ascending arranged positions; positions out of range are dropped. Answers whether the selection changed.
    const QList<qsizetype> &selectionIndexes() const { return m_selection; }
    bool setSelectionIndexes(QList<qsizetype> indexes);
    Objects selectedObjects() const;

    QVariant valueForKey(const QString &key) const override;

private:
    Objects arrange() const;
    void applyArrangement();

    Objects m_content;
    std::optional<Predicate> m_filter;
    std::vector<SortDescriptor> m_sortDescriptors;
    Objects m_arranged;
    QList<qsizetype> m_selection;
};

} // namespace platform
