#include "ArrayController.h"

#include <algorithm>

namespace platform {

namespace {

const QString contentKey = QStringLiteral("content");
const QString arrangedKey = QStringLiteral("arrangedObjects");
const QString selectionKey = QStringLiteral("selectionIndexes");
const QString selectedObjectsKey = QStringLiteral("selectedObjects");

// Strict weak order over the descriptors; values that cannot be compared count as equal.
bool comesBefore(const ArrayController::Object &a, const ArrayController::Object &b,
                 const std::vector<SortDescriptor> &descriptors)
{
    for (const SortDescriptor &descriptor : descriptors) {
        const QPartialOrdering order
            = QVariant::compare(a->valueForKey(descriptor.key), b->valueForKey(descriptor.key));
        if (order == QPartialOrdering::Less)
            return descriptor.ascending;
        if (order == QPartialOrdering::Greater)
            return !descriptor.ascending;
    }
    return false;
}

} // namespace

ArrayController::ArrayController()
{
    setKeysAffectingValueForKey(selectedObjectsKey, {selectionKey, arrangedKey});
}

void ArrayController::setContent(const Objects &content)
{
    changeValueForKey(contentKey, [&] { m_content = content; });
    applyArrangement();
}

void ArrayController::setFilterPredicate(std::optional<Predicate> predicate)
{
    m_filter = std::move(predicate);
    applyArrangement();
}

void ArrayController::setSortDescriptors(std::vector<SortDescriptor> descriptors)
{
    m_sortDescriptors = std::move(descriptors);
    applyArrangement();
}

void ArrayController::rearrangeObjects()
{
    applyArrangement();
}

bool ArrayController::setSelectionIndexes(QList<qsizetype> indexes)
{
    indexes.removeIf([this](qsizetype i) { return i < 0 || i >= m_arranged.size(); });
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    if (indexes == m_selection)
        return false;
    changeValueForKey(selectionKey, [&] { m_selection = std::move(indexes); });
    return true;
}

ArrayController::Objects ArrayController::selectedObjects() const
{
    Objects selected;
    // Between a new arrangement and its selection, stale positions may be out of range.
    for (qsizetype index : m_selection) {
        if (index < m_arranged.size())
            selected.append(m_arranged.at(index));
    }
    return selected;
}

QVariant ArrayController::valueForKey(const QString &key) const
{
    if (key == contentKey)
        return QVariant::fromValue(m_content);
    if (key == arrangedKey)
        return QVariant::fromValue(m_arranged);
    if (key == selectionKey)
        return QVariant::fromValue(m_selection);
    if (key == selectedObjectsKey)
        return QVariant::fromValue(selectedObjects());
    return Observable::valueForKey(key);
}

ArrayController::Objects ArrayController::arrange() const
{
    Objects arranged;
    for (const Object &object : m_content) {
        if (object && (!m_filter || m_filter->evaluate(*object)))
            arranged.append(object);
    }
    std::stable_sort(arranged.begin(), arranged.end(),
                     [this](const Object &a, const Object &b) { return comesBefore(a, b, m_sortDescriptors); });
    return arranged;
}

void ArrayController::applyArrangement()
{
    // Selected objects that are still arranged stay selected, at their new positions.
    const Objects previouslySelected = selectedObjects();
    Objects arranged = arrange();
    QList<qsizetype> selection;
    for (const Object &object : previouslySelected) {
        const qsizetype index = arranged.indexOf(object);
        if (index >= 0)
            selection.append(index);
    }
    std::sort(selection.begin(), selection.end());
    changeValueForKey(arrangedKey, [&] { m_arranged = std::move(arranged); });
    if (selection != m_selection)
        changeValueForKey(selectionKey, [&] { m_selection = std::move(selection); });
}

} // namespace platform
