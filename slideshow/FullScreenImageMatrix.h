#pragma once

#include "FullScreenSlideAnimationController.h"

#include <AnimationController.h>
#include <Animator.h>
#include <Clock.h>
#include <View.h>

#include <Photo.h>

#include <QColor>
#include <QList>

#include <map>

// The thumbnail strip of the full-screen browser: a row of square cells with the current photo in the
// middle cell, outlined in blue, and its neighbours beside it. A move slides the row by whole cells and
// announces the new current photo. Only the indexes near the current one get a thumbnail record, so a
// list of thousands of photos costs one record per visited index.
class FullScreenImageMatrix : public platform::View, public AnimationController
{
    Q_OBJECT

public:
    static constexpr double kThumbnailRetrySeconds = 0.5;
    static constexpr float kIntercellSpacing = 2.0f;
    static constexpr double kRotationDuration = 0.5;

    explicit FullScreenImageMatrix(const QRectF &frame);
    ~FullScreenImageMatrix() override;

    void setPhotoArray(const QList<PhotoPtr> &photos);
    const QList<PhotoPtr> &photoArray() const { return m_photoArray; }
    // Makes the index current and lays the strip out around it; out of range: nothing.
    void setCurrentPhotoIndex(int index);
    int currentPhotoIndex() const { return m_currentIndex; }
    // The photo of the current index's record, or none.
    PhotoPtr currentPhoto() const;
    bool onScreen() const { return m_onScreen; }
    void setOnScreen(bool onScreen) { m_onScreen = onScreen; }

    void selectNextImage();
    void selectPreviousImage();
    // A click released at a point of the view: slides to the clicked cell.
    void mouseUpAt(const QPointF &point);
    void mouseUp(const platform::Event &event) override;
    void mouseDown(const platform::Event &event) override;

    void setRotationFromAngle(float from, float to, double duration);
    void updateAnimation(float progress) override;

    // The two layouts: around an index, and a slide by a number of cells (later photos slide left).
    void computeImageLocationsUsingAbsoluteIndex(int index);
    void computeImageLocationsUsingIndexOffset(int offset);
    // A thumbnail of the size fitted into a cell, inset by the spacing.
    static QRectF centerRectInRect(const QRectF &cell, const QSizeF &thumbnail);

    // Layout figures: the cell size G, cells across N, the reach h and the middle cell's x.
    float gridSize() const { return m_gridSize; }
    int cellsAcross() const;
    int reach() const;
    float middleX() const;
    // The record of an index (null when none), and the indexes a drawing pass draws.
    FullScreenThumbnailRecordPtr recordAt(int index) const;
    std::pair<int, int> drawnRange() const;
    // The turn a photo's thumbnail is drawn with.
    static float drawingAngle(float rotatedDegrees);

    QColor selectedColor() const { return m_selectedColor; }
    QColor outlineColor() const { return m_outlineColor; }

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    FullScreenThumbnailRecordPtr makeRecord(int index, float x);
    void announceCurrentPhoto();

    FullScreenSlideAnimationController m_animator;
    QList<PhotoPtr> m_photoArray;
    std::map<int, FullScreenThumbnailRecordPtr> m_thumbnailInfo;
    float m_gridSize;
    int m_currentIndex = 0;
    QColor m_backgroundColor {0, 0, 0, 0};
    QColor m_selectedColor = QColor::fromRgbF(0, 0.3f, 1, 1);
    QColor m_outlineColor = QColor::fromRgbF(0.6f, 0.6f, 0.6f, 0.9f);
    float m_rotStartAngle = 0;
    float m_rotEndAngle = 0;
    Animator m_rotAnimator;
    bool m_onScreen = true;
    // While a drawn cell waits for its photo's thumbnail (an import still making it), the strip looks
    // again every half second.
    platform::Clock::TimerId m_thumbnailRetry = 0;
};
