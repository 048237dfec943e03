#pragma once

#include <QList>
#include <QVariant>

#include <memory>

class Tag;

// The nine speed-dial slots, kept in the user defaults under "SD_TagIds": entry n - 1 holds the identifier of
// the tag for digit key n, -1 for an empty slot.
class SpeedDialSlots
{
public:
    SpeedDialSlots() = delete;

    static constexpr int SlotCount = 9;
    static constexpr qint64 EmptySlot = -1;
    static QString key() { return QStringLiteral("SD_TagIds"); }

    // The stored record made sound: cut or padded to nine entries, anything but a whole number read as -1.
    static QList<qint64> normalized(const QVariant &stored);
    static QList<qint64> tagIds();
    // Replaces one slot (0 to 8) and stores the whole record again; out-of-range slots change nothing.
    static bool setTagIdForSlot(int slot, qint64 tagId);
    // The tag of a slot (0 to 8) while it is one of the library's tags; none for a free slot and for a tag that
    // was deleted or moved to the trash.
    static std::shared_ptr<Tag> tagInSlot(int slot);
    // Whether a slot (0 to 8) was given a tag that has since been deleted or moved to the trash.
    static bool slotLostItsTag(int slot);
    // Tells the user that the digit key of the slot names no tag any more, and how to give it one.
    static void showLostTagAlert(int slot);
    // The slot of a digit key (main row or keypad), or -1 for other keys.
    static int slotForKeyCode(unsigned short keyCode);
};
