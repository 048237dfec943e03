/*
 * Keeps a record of the texture names handed out in one set of sharing contexts, and deletes
 * textures with such a context current. The mutex covers the record and the open flag, not the GL
 * calls. A group starts open and ends through close() or abandon(), after which releaseTexture()
 * returns without touching GL.
 */
#include "GLShareGroup.h"

#include "GLHost.h"

#include <GL/gl.h>

namespace platform {

GLShareGroup::GLShareGroup(std::function<bool()> makeCurrent)
    : m_makeCurrent(std::move(makeCurrent))
{ }

std::vector<quint32> GLShareGroup::genTextures(int count)
{
    std::vector<quint32> names;
    if (count <= 0)
        return names;
    std::vector<GLuint> fresh(size_t(count), 0);
    glGenTextures(count, fresh.data());
    std::lock_guard lock(m_mutex);
    for (GLuint name : fresh) {
        // GL never hands out a live name twice; a name we still record was deleted behind our back, so
        // ask for another one rather than let two owners share it.
        for (int attempt = 0; name != 0 && m_textures.count(name) && attempt < 64; ++attempt)
            glGenTextures(1, &name);
        m_textures.insert(name);
        names.push_back(name);
    }
    return names;
}

bool GLShareGroup::doesTextureExist(quint32 name) const
{
    std::lock_guard lock(m_mutex);
    return m_textures.count(name) > 0;
}

void GLShareGroup::removeTexture(quint32 name)
{
    {
        std::lock_guard lock(m_mutex);
        m_textures.erase(name);
    }
    const GLuint glName = name;
    glDeleteTextures(1, &glName);
}

void GLShareGroup::releaseTexture(quint32 name)
{
    // isOpen() takes and drops the mutex by itself. Holding it across this method would deadlock
    // in removeTexture(), since std::mutex is not recursive.
    if (name == 0 || !isOpen())
        return;
    GLHost *previous = GLHost::current();
    if (previous && previous->shareGroup().get() == this) {
        removeTexture(name);
        return;
    }
    if (!m_makeCurrent || !m_makeCurrent())
        return;
    removeTexture(name);
    if (previous)
        previous->makeCurrent();
}

bool GLShareGroup::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

void GLShareGroup::close()
{
    std::set<quint32> left;
    {
        std::lock_guard lock(m_mutex);
        if (!m_open)
            return;
        m_open = false;
        // The names are moved out under the lock and deleted after it; a second close() finds the
        // group closed and returns.
        left.swap(m_textures);
    }
    for (quint32 name : left) {
        const GLuint glName = name;
        glDeleteTextures(1, &glName);
    }
}

void GLShareGroup::abandon()
{
    std::lock_guard lock(m_mutex);
    m_open = false;
    m_textures.clear();
}

} // namespace platform
