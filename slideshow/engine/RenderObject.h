#pragma once

// Everything the scene graph can draw. The queue sorts by z through zCompare(): 1 when this object
// lies nearer the viewer's back (smaller z) than the other, -1 when farther, 0 when equal.
class RenderObject
{
public:
    virtual ~RenderObject() = default;

    virtual void render() = 0;
    virtual void positionWithXYZ(float *x, float *y, float *z) const = 0;
    virtual void setPositionWithXYZ(float x, float y, float z) = 0;
    virtual int zCompare(const RenderObject &other) const;

    // The z the object reports, for sorting.
    float sortDepth() const;
    // True when the object covers whatever lies behind it wherever it draws (no translucent pixel), so
    // that the order in which it is drawn does not matter under the depth test.
    virtual bool isOpaque() const { return false; }
};
