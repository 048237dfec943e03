/*
 * Builds the object lazily; an invalid result is not remembered, so the next request tries again.
 */
#include "KXDataDictionaryNewEntry.h"

#include "KXDataDictionary.h"

QVariant KXDataDictionaryNewEntry::object()
{
    createObject();
    return m_object;
}

void KXDataDictionaryNewEntry::createObject()
{
    if (!objectExists() && m_store)
        m_object = m_store->objectWithData(m_data);
}
