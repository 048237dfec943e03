#include "SceneGraph.h"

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

void SceneGraph::render()
{
    sortRenderingQueue();
    // Copies: an object may not change the queues while drawing, but a copy keeps us safe if it does.
    const auto pre = m_preRender;
    const auto main = m_renderingQ;
    const auto post = m_postRender;
    for (const Object &object : pre)
        object->render();
    for (const Object &object : main)
        object->render();
    for (const Object &object : post)
        object->render();
}
