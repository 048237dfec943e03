#pragma once

#include "RenderObject.h"

#include <memory>
#include <vector>

// The queue of what the next frame shows: backgrounds first (in the order added), then the main queue
// from the largest z to the smallest, then overlays (in the order added). Display types refill it on
// every tick; the view renders it in its drawing pass. One per thread that drives a show. Under the usual depth
// test, opaque objects of the main queue are drawn before the others, nearest first: the frame is the same.
class SceneGraph
{
public:
    using Object = std::shared_ptr<RenderObject>;

    static SceneGraph &sharedManager();

    void addPreRenderObject(const Object &object);
    void addRenderObject(const Object &object);
    void addPostRenderObject(const Object &object);
    // Removes every occurrence from the main queue only.
    void removeRenderObject(const Object &object);
    const std::vector<Object> &getRenderingQueue() const { return m_renderingQ; }
    void clearRenderingQueue();
    // Descending z; each object's z is read once and NaN counts as the farthest, so the order is
    // always a strict weak order.
    void sortRenderingQueue();
    void render();

private:
    void renderMainQueue(const std::vector<Object> &farthestFirst);

    std::vector<Object> m_preRender;
    std::vector<Object> m_renderingQ;
    std::vector<Object> m_postRender;
};
