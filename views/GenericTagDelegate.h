#pragma once

#include "MUPhotoViewDelegate.h"

#include <Observable.h>
#include <ObserverToken.h>
#include <Tag.h>

#include <QObject>

#include <functional>

// The list of tags of one tag tray, in memory only, without duplicates, and the tray's drop target. Each
// change of the list is one change of "tags" and one tagsChanged() signal. Tags moved to the trash leave it.
class GenericTagDelegate : public QObject, public MUPhotoViewDelegate, public platform::Observable
{
    Q_OBJECT

public:
    inline static const QString TagsKey = QStringLiteral("tags");

    GenericTagDelegate();
    ~GenericTagDelegate() override;

    const QList<TagPtr> &tags() const { return m_tags; }
    void setTags(const QList<TagPtr> &tags);
    void clearTags();
    // Appends, in their order, the tags not in the list yet; answers whether any was added.
    bool appendTags(const QList<TagPtr> &tags);

    QVariant valueForKey(const QString &key) const override;

    unsigned draggingEntered(const platform::DraggingInfo &info) override;
    unsigned draggingUpdated(const platform::DraggingInfo &info) override;
    bool prepareForDragOperation(const platform::DraggingInfo &info) override;
    bool performDragOperation(const platform::DraggingInfo &info) override;
    IndexSet photoViewWillRemovePhotosAtIndexes(MUPhotoView *, const IndexSet &indexes) override;

signals:
    void tagsChanged();

private:
    void change(const std::function<void()> &apply);
    // Drops are taken while the photo grid or a single-photo view is in front.
    static bool dropsAllowed();

    QList<TagPtr> m_tags;
    platform::ObserverToken m_trashObservation;
};
