#pragma once

#include <Group.h>

#include <Codable.h>

// A group of tags that a smart-slideshow template wants (include) or refuses; see SlideshowTag.
class SlideshowGroup : public platform::Codable
{
public:
    // An entry for some group of the library (the first the library's group set yields), if any.
    SlideshowGroup();
    explicit SlideshowGroup(const GroupPtr &group);
    static void registerCodableClass();

    GroupPtr group() const { return m_group; }
    void setGroup(const GroupPtr &group) { m_group = group; }
    bool include() const { return m_include; }
    void setInclude(bool include);
    int percentage() const { return m_percentage; }
    void setPercentage(int percentage) { m_percentage = percentage; }

    QString objectId() const;
    int compareByObjectId(const SlideshowGroup &other) const;
    bool isEqual(const SlideshowGroup &other) const;
    QString description() const { return m_group ? m_group->name() : QString(); }

    QString className() const override { return QStringLiteral("SlideshowGroup"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    GroupPtr m_group;
    bool m_include = true;
    int m_percentage = 100;
};

using SlideshowGroupPtr = std::shared_ptr<SlideshowGroup>;
