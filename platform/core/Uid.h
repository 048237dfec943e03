#pragma once

#include <QMetaType>
#include <QtGlobal>

namespace platform {

// A property-list UID: the reference from one entry of a keyed archive to another. It is a value type of its
// own so that a property-list tree can tell it from an integer.
struct Uid
{
    quint64 value = 0;

    friend bool operator==(Uid a, Uid b) { return a.value == b.value; }
    friend bool operator!=(Uid a, Uid b) { return a.value != b.value; }
};

} // namespace platform

Q_DECLARE_METATYPE(platform::Uid)
