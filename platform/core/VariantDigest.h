#pragma once

#include <QVariant>

#include <unordered_map>

namespace platform {

// A hash of a whole archive value, that agrees with how values compare as set members (numbers by numeric value,
// objects by identity, the rest by value). Unlike the set hash, which looks only at a value's first members and
// at the ends of long texts so that it costs a bounded amount, it reads all of the value; a collection or text
// that several values share in memory is read once per digest object, so values that refer many times to one
// shared collection cost no more than what they hold. Members that agree in all the set hash reads are told
// apart by it without comparing them in full.
class VariantDigest
{
public:
    size_t operator()(const QVariant &value);

private:
    size_t list(const QVariantList &values);
    size_t map(const QVariantMap &values);

    // Digests of shared collections and texts, by where their data lies; valid while the values are alive.
    std::unordered_map<const void *, size_t> m_known;
};

} // namespace platform
