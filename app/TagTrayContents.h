#pragma once

#include <QList>

#include <functional>
#include <memory>

class Tag;

// The tags of one of the main window's tag trays (the visual-search tray and the share tray) as the shell
// uses them. The list lives in memory only and holds each tag once when filled through these operations.
// The tray's view shows it and changes it through the same operations; every change is reported once to
// the handler, which for the visual-search tray renews the photo search.
class TagTrayContents
{
public:
    using TagPtr = std::shared_ptr<Tag>;

    virtual ~TagTrayContents() = default;

    const QList<TagPtr> &tags() const { return m_tags; }
    void setTags(const QList<TagPtr> &tags);
    // Appends, in their order, the tags not yet in the list.
    void appendTags(const QList<TagPtr> &tags);
    void clearTags();
    // Drops the given tags (tags moved to the trash, or dragged out of the tray).
    void removeTags(const QList<TagPtr> &tags);

    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    void replace(QList<TagPtr> tags);

    QList<TagPtr> m_tags;
    std::function<void()> m_changed;
};
