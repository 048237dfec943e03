#pragma once

#include <PictureSource.h>

#include <Photo.h>

#include <QList>

// The program's photos as a show sees them: the pictures come from the library's records (the picture
// file, else the thumbnail, else the grid's small picture), turned by the engine as the user turned them,
// with the faces that pan-and-scan moves to. The list is fixed when the show starts; a photo that leaves
// the library meanwhile stays readable through its record.
class PhotoPictureSource : public PictureSource
{
public:
    explicit PhotoPictureSource(QList<PhotoPtr> photos);

    int count() const override { return int(m_photos.size()); }
    QImage picture(int index, int maxPixelSize) const override;
    QSize pixelSize(int index) const override;
    int directionInDegrees(int index) const override;
    QRectF masterBoxForImageSize(int index, const QSizeF &size) const override;

    const QList<PhotoPtr> &photos() const { return m_photos; }

private:
    PhotoPtr photoAt(int index) const;

    QList<PhotoPtr> m_photos;
};
