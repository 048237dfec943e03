#pragma once

#include "MUPhotoViewDelegate.h"

#include <Tag.h>

#include <QObject>

// What a tag tray shows and how tags reach it: the tray's list of tags in order, and the grid calls of its
// cells (drops, removal). The tray follows tagsChanged(); the tag grid hands tags over with appendTags().
class TagTraySource : public QObject, public MUPhotoViewDelegate
{
    Q_OBJECT

public:
    virtual const QList<TagPtr> &tags() const = 0;
    // Appends, in their order, the tags not in the list yet; answers whether any was added.
    virtual bool appendTags(const QList<TagPtr> &tags) = 0;

signals:
    void tagsChanged();
};
