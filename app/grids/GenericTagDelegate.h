#pragma once

#include "TagTraySource.h"

#include <Observable.h>
#include <ObserverToken.h>
#include <Tag.h>

#include <functional>
#include <vector>

// The list of tags of one tag tray, in memory only, without duplicates, and the tray's drop target: the one
// list of the tray, which the shell reads and changes too. Each change of the list is one change of "tags" and
// one tagsChanged() signal (setting the list it holds changes nothing). Tags moved to the trash leave it.
class MainViewState;

class GenericTagDelegate : public TagTraySource, public platform::Observable
{
    Q_OBJECT

public:
    inline static const QString TagsKey = QStringLiteral("tags");

    explicit GenericTagDelegate(const MainViewState &state);
    ~GenericTagDelegate() override;

    const QList<TagPtr> &tags() const override { return m_tags; }
    void setTags(const QList<TagPtr> &tags);
    void clearTags();
    bool appendTags(const QList<TagPtr> &tags) override;

    QVariant valueForKey(const QString &key) const override;

    unsigned draggingEntered(const platform::DraggingInfo &info) override;
    unsigned draggingUpdated(const platform::DraggingInfo &info) override;
    bool prepareForDragOperation(const platform::DraggingInfo &info) override;
    bool performDragOperation(const platform::DraggingInfo &info) override;
    IndexSet photoViewWillRemovePhotosAtIndexes(MUPhotoView *, const IndexSet &indexes) override;

private:
    void change(const std::function<void()> &apply);
    void dropTagsGoneFromLibrary();
    // Drops are taken while the photo grid or a single-photo view is in front.
    bool dropsAllowed() const;

    const MainViewState &m_state;
    QList<TagPtr> m_tags;
    platform::ObserverToken m_trashObservation;
    std::vector<platform::ObserverToken> m_libraryObservations;
};
