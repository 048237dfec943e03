#pragma once

#include "IPhotoPhoto.h"

#include <QList>

class IPhotoLibrary;

// One roll (import) of iPhoto's library. A roll keeps what it needs of its library alive.
class IPhotoRoll
{
public:
    struct Images;
    IPhotoRoll(std::shared_ptr<const Images> images, const QVariantMap &dict);

    // "RollID", else "AlbumId".
    std::optional<double> rollId() const;
    // "RollName", else "AlbumName".
    QString rollName() const;
    // When absent: the current date and time.
    QDateTime rollDate() const;
    IPhotoPhotoPtr keyPhoto() const;
    // The images of "KeyList" in roll order; keys that name no image (movies, unknown keys) are skipped.
    QList<IPhotoPhotoPtr> photos() const;

    const QVariantMap &dict() const { return m_dict; }
    void setDict(const QVariantMap &dict) { m_dict = dict; }

private:
    std::shared_ptr<const Images> m_images;
    QVariantMap m_dict;
};

using IPhotoRollPtr = std::shared_ptr<IPhotoRoll>;
