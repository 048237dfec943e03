#include "ArchivedReferences.h"

#include "IntegerValue.h"

#include <limits>

namespace {

// A count as the archive's counted sets are read: anything but a positive number counts 0, and counts
// beyond an int are capped.
int countFromArchive(const QVariant &value)
{
    if (!platform::isNumberValue(value))
        return 0;
    const double count = value.toDouble();
    if (!(count > 0))
        return 0;
    return count >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(count);
}

} // namespace

std::vector<double> identifiersFromArchive(const QVariantList &values)
{
    std::vector<double> identifiers;
    identifiers.reserve(size_t(values.size()));
    for (const QVariant &value : values)
        if (platform::isNumberValue(value))
            identifiers.push_back(value.toDouble());
    identifiers.shrink_to_fit();
    return identifiers;
}

std::vector<CountedIdentifier> countedIdentifiersFromArchive(const QVariantList &identifiers,
                                                             const QVariantList &counts)
{
    std::vector<CountedIdentifier> members;
    if (identifiers.size() != counts.size())
        return members;
    members.reserve(size_t(identifiers.size()));
    for (qsizetype i = 0; i < identifiers.size(); ++i)
        if (platform::isNumberValue(identifiers[i]))
            members.push_back({identifiers[i].toDouble(), countFromArchive(counts[i])});
    members.shrink_to_fit();
    return members;
}
