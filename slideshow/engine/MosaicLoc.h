/*
 * Stores both ends of a tile's move next to the shared sprite that shows it. It neither
 * interpolates between the ends nor passes them to the sprite; that is up to the code using it.
 */
#pragma once

#include "QVTSprite.h"

#include <QPointF>

#include <memory>

// One tile of a mosaic photo: where it lies scattered and assembled, and its turn in both places.
class MosaicLoc
{
public:
    explicit MosaicLoc(std::shared_ptr<QVTSprite> sprite)
        : m_sprite(std::move(sprite))
    { }

    QPointF startPosition() const { return m_startPos; }
    void setStartPosition(const QPointF &point) { m_startPos = point; }
    QPointF endPosition() const { return m_endPos; }
    void setEndPosition(const QPointF &point) { m_endPos = point; }
    float startRotation() const { return m_startZRot; }
    void setStartRotation(float degrees) { m_startZRot = degrees; }
    float endRotation() const { return m_endZRot; }
    void setEndRotation(float degrees) { m_endZRot = degrees; }
    const std::shared_ptr<QVTSprite> &sprite() const { return m_sprite; }
    void setSprite(std::shared_ptr<QVTSprite> sprite) { m_sprite = std::move(sprite); }

private:
    // Both ends start at the origin without a turn, so an unset tile has no movement.
    QPointF m_startPos;
    QPointF m_endPos;
    float m_startZRot = 0;
    float m_endZRot = 0;
    // Shared, so the sprite lives at least as long as the tile holds it.
    std::shared_ptr<QVTSprite> m_sprite;
};
