#pragma once

#include <View.h>

#include <Photo.h>

#include <QColor>
#include <QImage>

// Fills the full-screen browser's photo window: the photo on black, centred, shrunk to fit and never
// enlarged, turned about the middle by the photo's angle and scaled so a quarter-turned photo fits. A photo
// whose picture file has gone shows the "not found" state over what is left of it.
class SinglePhotoMatrix : public platform::View
{
    Q_OBJECT

public:
    // The side of the square that shows a photo of which nothing could be read.
    static constexpr double kEmptySide = 240;

    explicit SinglePhotoMatrix(const QRectF &frame);

    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return true; }

    void setPhoto(const PhotoPtr &photo, const QImage &image);
    PhotoPtr photo() const { return m_photo; }
    QImage image() const { return m_image; }
    // Degrees, clockwise on the screen; kept within 0 ... 360.
    void setRotationAngle(float degrees);
    float rotationAngle() const { return m_rotationAngle; }
    void setImageScale(float scale) { m_imageScale = scale; }
    float imageScale() const { return m_imageScale; }
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }
    QColor backgroundColor() const { return m_backgroundColor; }
    // Where the unturned picture lies: its size shrunk to fit the bounds, centred.
    QRectF imageRect() const;

    // A click on the photo does nothing.
    void mouseDown(const platform::Event &) override { }

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    PhotoPtr m_photo;
    QImage m_image;
    float m_rotationAngle = 0;
    float m_imageScale = 1.0f;
    QColor m_backgroundColor = Qt::black;
};
