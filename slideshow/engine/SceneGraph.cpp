#include "SceneGraph.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>

SceneGraph &SceneGraph::sharedManager()
{
    // The program drives shows on the main thread, the movie renderer on its frame thread.
    thread_local SceneGraph graph;
    return graph;
}

void SceneGraph::addPreRenderObject(const Object &object)
{
    if (object)
        m_preRender.push_back(object);
}

void SceneGraph::addRenderObject(const Object &object)
{
    if (object)
        m_renderingQ.push_back(object);
}

void SceneGraph::addPostRenderObject(const Object &object)
{
    if (object)
        m_postRender.push_back(object);
}

void SceneGraph::removeRenderObject(const Object &object)
{
    if (!object)
        return;
    m_renderingQ.erase(std::remove(m_renderingQ.begin(), m_renderingQ.end(), object), m_renderingQ.end());
}

void SceneGraph::clearRenderingQueue()
{
    m_preRender.clear();
    m_renderingQ.clear();
    m_postRender.clear();
}

void SceneGraph::sortRenderingQueue()
{
    if (m_renderingQ.size() < 2)
        return;
    std::vector<std::pair<float, Object>> keyed;
    keyed.reserve(m_renderingQ.size());
    for (const Object &object : m_renderingQ) {
        const float z = object->sortDepth();
        keyed.emplace_back(std::isnan(z) ? std::numeric_limits<float>::infinity() : z, object);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        m_renderingQ[i] = std::move(keyed[i].second);
}

void SceneGraph::renderMainQueue(const std::vector<Object> &farthestFirst)
{
    std::vector<bool> opaque;
    opaque.reserve(farthestFirst.size());
    for (const Object &object : farthestFirst)
        opaque.push_back(object->isOpaque());
    // At one depth the object drawn later covers: an opaque object at the depth of a translucent one keeps its
    // place among the translucent ones, so that it still covers, or is blended over, as it was.
    std::vector<float> translucentDepths;
    for (size_t i = 0; i < farthestFirst.size(); ++i)
        if (!opaque[i])
            translucentDepths.push_back(farthestFirst[i]->sortDepth());
    for (size_t i = 0; i < farthestFirst.size(); ++i)
        if (opaque[i])
            opaque[i] = std::find(translucentDepths.begin(), translucentDepths.end(), farthestFirst[i]->sortDepth())
                == translucentDepths.end();
    const bool anyOpaque = std::find(opaque.begin(), opaque.end(), true) != opaque.end();
    GLint depthFunction = 0;
    GLboolean depthWrites = GL_FALSE;
    if (anyOpaque && glIsEnabled(GL_DEPTH_TEST)) {
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    }
    if (depthFunction != GL_LEQUAL || !depthWrites) {
        for (const Object &object : farthestFirst)
            object->render();
        return;
    }
    // Opaque objects first and nearest first: the depth test then skips the pixels they hide, which a software
    // rasteriser would otherwise texture and blend (most of a crowded frame). Under the depth test the nearest
    // opaque pixel wins in any order; "less" instead of "less or equal" keeps the farthest-first order's winner
    // where two lie at the same depth. The others follow farthest first and blend over them as before.
    const GLboolean blending = glIsEnabled(GL_BLEND);
    glDepthFunc(GL_LESS);
    if (blending)
        glDisable(GL_BLEND); // an opaque pixel blends to itself
    for (size_t i = farthestFirst.size(); i-- > 0;)
        if (opaque[i])
            farthestFirst[i]->render();
    glDepthFunc(GL_LEQUAL);
    if (blending)
        glEnable(GL_BLEND);
    for (size_t i = 0; i < farthestFirst.size(); ++i)
        if (!opaque[i])
            farthestFirst[i]->render();
}

void SceneGraph::render()
{
    sortRenderingQueue();
    // Copies: an object may not change the queues while drawing, but a copy keeps us safe if it does.
    const auto pre = m_preRender;
    const auto main = m_renderingQ;
    const auto post = m_postRender;
    for (const Object &object : pre)
        object->render();
    renderMainQueue(main);
    for (const Object &object : post)
        object->render();
}
