/*
 * Pairs a tag with a flag that says wanted or refused, and stores both in a keyed archive. Order
 * and equality look at the tag's identifier alone, while the text form also carries flag and
 * percentage.
 */
#include "SlideshowTag.h"

#include <LibraryFolders.h>

#include <KeyedArchiver.h>
#include <KeyedUnarchiver.h>

std::shared_ptr<SlideshowTag> SlideshowTag::slideshowTagWithTag(const TagPtr &tag)
{
    auto entry = std::make_shared<SlideshowTag>();
    entry->m_tag = tag;
    return entry;
}

void SlideshowTag::registerCodableClass()
{
    platform::registerCodableClass<SlideshowTag>(QStringLiteral("SlideshowTag"));
}

void SlideshowTag::setInclude(bool include)
{
    // The percentage is derived from the flag, so both change together.
    m_include = include;
    m_percentage = include ? 100 : 0;
}

QString SlideshowTag::objectId() const
{
    const QString identifier = m_tag ? LibraryFolders::identifierText(m_tag->objectId()) : QString();
    return QStringLiteral("%1%2%3").arg(identifier).arg(int(m_include)).arg(m_percentage);
}

int SlideshowTag::compareByObjectId(const SlideshowTag &other) const
{
    // An entry without a tag counts as -1 and so sorts before tags with identifiers from 0 up.
    const double a = m_tag ? m_tag->objectId() : -1;
    const double b = other.m_tag ? other.m_tag->objectId() : -1;
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool SlideshowTag::isEqual(const SlideshowTag &other) const
{
    // With a tag missing on either side the pointers are compared, so two entries are equal only
    // when both lack one.
    if (!m_tag || !other.m_tag)
        return m_tag == other.m_tag;
    return m_tag->objectId() == other.m_tag->objectId();
}

void SlideshowTag::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeObject(m_tag, QStringLiteral("Tag"));
    coder.encodeBool(m_include, QStringLiteral("Include"));
    coder.encodeInt32(m_percentage, QStringLiteral("Percentage"));
}

void SlideshowTag::initWithCoder(platform::KeyedUnarchiver &coder)
{
    m_tag = coder.decodeObjectOfClass<Tag>(QStringLiteral("Tag"));
    m_include = coder.decodeBool(QStringLiteral("Include"));
    m_percentage = coder.decodeInt32(QStringLiteral("Percentage"));
}
