#pragma once

#include <Tag.h>

#include <Codable.h>

// A tag that a smart-slideshow template wants (include) or refuses. The percentage follows the flag
// (100 or 0) and is kept for the archive only. Two entries are equal when they name the same tag.
class SlideshowTag : public platform::Codable
{
public:
    SlideshowTag() = default;
    static std::shared_ptr<SlideshowTag> slideshowTagWithTag(const TagPtr &tag);
    static void registerCodableClass();

    TagPtr tag() const { return m_tag; }
    void setTag(const TagPtr &tag) { m_tag = tag; }
    bool include() const { return m_include; }
    // Also sets the percentage: 100 for YES, 0 for NO.
    void setInclude(bool include);
    int percentage() const { return m_percentage; }
    void setPercentage(int percentage) { m_percentage = percentage; }

    // The tag's identifier, the flag as 0 or 1 and the percentage run together ("1231100").
    QString objectId() const;
    int compareByObjectId(const SlideshowTag &other) const;
    bool isEqual(const SlideshowTag &other) const;
    QString description() const { return m_tag ? m_tag->name() : QString(); }

    QString className() const override { return QStringLiteral("SlideshowTag"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    TagPtr m_tag;
    bool m_include = true;
    int m_percentage = 100;
};

using SlideshowTagPtr = std::shared_ptr<SlideshowTag>;
