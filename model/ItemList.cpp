#include "ItemList.h"

ItemList ItemList::atPositions(std::shared_ptr<const RecordSlots> all, Positions positions)
{
    return atPositions(std::move(all), std::make_shared<const Positions>(std::move(positions)));
}

ItemList ItemList::atPositions(std::shared_ptr<const RecordSlots> all, std::shared_ptr<const Positions> positions)
{
    ItemList list;
    list.m_slots = std::move(all);
    list.m_positions = std::move(positions);
    return list;
}

qsizetype ItemList::indexOf(const RecordPtr &item, qsizetype from) const
{
    const qsizetype count = size();
    for (qsizetype i = std::max<qsizetype>(0, from); i < count; ++i)
        if (at(i).get() == item.get())
            return i;
    return -1;
}

QList<RecordPtr> ItemList::toList() const
{
    if (!m_positions)
        return m_list;
    QList<RecordPtr> list;
    list.reserve(size());
    for (const quint32 position : *m_positions)
        list.append(m_slots->at(position));
    return list;
}

QList<RecordPtr> &ItemList::ownList()
{
    if (m_positions) {
        m_list = toList();
        m_positions.reset();
        m_slots.reset();
    }
    return m_list;
}

bool operator==(const ItemList &a, const ItemList &b)
{
    const qsizetype size = a.size();
    if (size != b.size())
        return false;
    if (a.m_positions == b.m_positions && a.m_slots == b.m_slots && a.m_list.constData() == b.m_list.constData())
        return true;
    for (qsizetype i = 0; i < size; ++i)
        if (a.at(i).get() != b.at(i).get())
            return false;
    return true;
}
