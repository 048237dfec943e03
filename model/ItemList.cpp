#include "ItemList.h"

ItemList ItemList::atPositions(QList<RecordPtr> all, Positions positions)
{
    ItemList list;
    list.m_list = std::move(all);
    list.m_positions = std::make_shared<const Positions>(std::move(positions));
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
        list.append(m_list.at(qsizetype(position)));
    return list;
}

QList<RecordPtr> &ItemList::ownList()
{
    if (m_positions) {
        m_list = toList();
        m_positions.reset();
    }
    return m_list;
}

bool operator==(const ItemList &a, const ItemList &b)
{
    const qsizetype size = a.size();
    if (size != b.size())
        return false;
    if (a.m_positions == b.m_positions && a.m_list.constData() == b.m_list.constData())
        return true;
    for (qsizetype i = 0; i < size; ++i)
        if (a.at(i).get() != b.at(i).get())
            return false;
    return true;
}
