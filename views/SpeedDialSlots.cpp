#include "SpeedDialSlots.h"

#include <AlertPanel.h>
#include <ObjectManager.h>
#include <UserDefaults.h>
#include <platform/ui/Event.h>

#include <QCoreApplication>
#include <QtMath>

QList<qint64> SpeedDialSlots::normalized(const QVariant &stored)
{
    QList<qint64> ids(SlotCount, EmptySlot);
    if (stored.typeId() != QMetaType::QVariantList)
        return ids;
    const QVariantList list = stored.toList();
    for (int i = 0; i < std::min<int>(SlotCount, int(list.size())); ++i) {
        const QVariant &entry = list.at(i);
        const int type = entry.typeId();
        const bool number = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double
            || type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::Float;
        if (!number)
            continue;
        const double value = entry.toDouble();
        if (std::isfinite(value) && value == std::floor(value) && value >= -1 && value < 9.0e15)
            ids[i] = qint64(value);
    }
    return ids;
}

QList<qint64> SpeedDialSlots::tagIds()
{
    return normalized(platform::UserDefaults::standardUserDefaults().objectForKey(key()));
}

bool SpeedDialSlots::setTagIdForSlot(int slot, qint64 tagId)
{
    if (slot < 0 || slot >= SlotCount)
        return false;
    QList<qint64> ids = tagIds();
    ids[slot] = tagId;
    QVariantList stored;
    for (qint64 id : ids)
        stored.append(id);
    return platform::UserDefaults::standardUserDefaults().setObject(stored, key());
}

std::shared_ptr<Tag> SpeedDialSlots::tagInSlot(int slot)
{
    if (slot < 0 || slot >= SlotCount)
        return nullptr;
    const qint64 id = tagIds().at(slot);
    if (id == EmptySlot)
        return nullptr;
    ObjectManager &library = ObjectManager::sharedManager();
    auto tag = std::dynamic_pointer_cast<Tag>(library.tagForId(double(id)));
    return tag && !tag->trash() && library.tags().contains(tag) ? tag : nullptr;
}

bool SpeedDialSlots::slotLostItsTag(int slot)
{
    return slot >= 0 && slot < SlotCount && tagIds().at(slot) != EmptySlot && !tagInSlot(slot);
}

void SpeedDialSlots::showLostTagAlert(int slot)
{
    platform::AlertPanel alert;
    alert.setMessageText(QCoreApplication::translate("SpeedDialSlots", "Key %1 no longer names a tag.").arg(slot + 1));
    alert.setInformativeText(QCoreApplication::translate(
        "SpeedDialSlots",
        "Its tag was deleted or moved to the Trash. Nothing was named. Choose a tag for the key "
        "again in Tags > Speed Dial..."));
    alert.addButtonWithTitle(QCoreApplication::translate("SpeedDialSlots", "OK"));
    alert.runModal();
}

int SpeedDialSlots::slotForKeyCode(unsigned short keyCode)
{
    using namespace platform::keycode;
    static const unsigned short digits[] = {Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9};
    static const unsigned short keypad[]
        = {Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9};
    for (int i = 0; i < SlotCount; ++i)
        if (digits[i] == keyCode || keypad[i] == keyCode)
            return i;
    return -1;
}
