#include "GenericTagDelegate.h"

#include "MainViewState.h"

#include <NotificationCenter.h>
#include <ObjectManager.h>
#include <Pasteboard.h>

GenericTagDelegate::GenericTagDelegate(const MainViewState &state)
    : m_state(state)
{
    m_trashObservation = platform::NotificationCenter::defaultCenter().addObserver(
        ObjectManager::KXTagsMovedToTrashNotification, nullptr, [this](const platform::Notification &notice) {
            const auto trashed = notice.objectValue.value<ObjectManager::TagList>();
            QList<TagPtr> kept;
            for (const TagPtr &tag : m_tags)
                if (!trashed.contains(tag))
                    kept.append(tag);
            if (!trashed.isEmpty() && kept.size() != m_tags.size())
                change([&] { m_tags = kept; });
        });
    // A tag can also leave the library without the trash: untagging the last photo or face of a person deletes
    // the tag, and the tray lets it go as well (the search would otherwise look for a person who is gone).
    for (const QString &key : {ObjectManager::TagsKey, ObjectManager::PhotosKey})
        m_libraryObservations.push_back(ObjectManager::sharedManager().observe(
            key, [this](const platform::KeyValueChange &) { dropTagsGoneFromLibrary(); }));
}

void GenericTagDelegate::dropTagsGoneFromLibrary()
{
    const ObjectManager::TagList &library = ObjectManager::sharedManager().tags();
    QList<TagPtr> kept = m_tags;
    kept.removeIf([&library](const TagPtr &tag) { return !library.contains(tag); });
    if (kept.size() != m_tags.size())
        change([&] { m_tags = kept; });
}

GenericTagDelegate::~GenericTagDelegate() = default;

void GenericTagDelegate::change(const std::function<void()> &apply)
{
    changeValueForKey(TagsKey, apply);
    emit tagsChanged();
}

void GenericTagDelegate::setTags(const QList<TagPtr> &tags)
{
    QList<TagPtr> distinct;
    for (const TagPtr &tag : tags)
        if (tag && !distinct.contains(tag))
            distinct.append(tag);
    if (distinct != m_tags)
        change([&] { m_tags = distinct; });
}

void GenericTagDelegate::clearTags()
{
    if (!m_tags.isEmpty())
        change([&] { m_tags.clear(); });
}

bool GenericTagDelegate::appendTags(const QList<TagPtr> &tags)
{
    QList<TagPtr> added;
    for (const TagPtr &tag : tags)
        if (tag && !m_tags.contains(tag) && !added.contains(tag))
            added.append(tag);
    if (added.isEmpty())
        return false;
    change([&] { m_tags.append(added); });
    return true;
}

QVariant GenericTagDelegate::valueForKey(const QString &key) const
{
    if (key == TagsKey)
        return QVariant::fromValue(m_tags);
    return Observable::valueForKey(key);
}

bool GenericTagDelegate::dropsAllowed() const
{
    return m_state.isPhotoGrid() || m_state.isAnySingle();
}

unsigned GenericTagDelegate::draggingEntered(const platform::DraggingInfo &)
{
    return dropsAllowed() ? platform::DragOperationCopy : platform::DragOperationNone;
}

unsigned GenericTagDelegate::draggingUpdated(const platform::DraggingInfo &info)
{
    return draggingEntered(info);
}

bool GenericTagDelegate::prepareForDragOperation(const platform::DraggingInfo &)
{
    return dropsAllowed();
}

bool GenericTagDelegate::performDragOperation(const platform::DraggingInfo &info)
{
    // A drop may come from another program: only numbers that name a tag of the library count, and a tag
    // deleted while it was being dragged is in the trash, not a tag to search for any more.
    const QVariantList ids = info.draggingPasteboard().propertyListForType(platform::Pasteboard::tagType).toList();
    QList<TagPtr> dropped;
    for (const QVariant &id : ids) {
        if (!id.canConvert<double>() || id.typeId() == QMetaType::QString)
            continue;
        auto tag = std::dynamic_pointer_cast<Tag>(ObjectManager::sharedManager().tagForId(id.toDouble()));
        if (tag && !tag->trash())
            dropped.append(tag);
    }
    return appendTags(dropped);
}

IndexSet GenericTagDelegate::photoViewWillRemovePhotosAtIndexes(MUPhotoView *, const IndexSet &indexes)
{
    QList<TagPtr> kept;
    for (qsizetype i = 0; i < m_tags.size(); ++i)
        if (!indexes.contains(i))
            kept.append(m_tags.at(i));
    if (kept.size() != m_tags.size())
        change([&] { m_tags = kept; });
    return indexes;
}
