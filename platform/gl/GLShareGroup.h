#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace platform {

// The contexts that see one set of GL objects. Textures belong to a share group, never to "whatever
// context is current": the group records the texture names handed out in it and deletes a texture with
// one of its own contexts current. When the last context of the group goes, the group is closed and
// later deletions do nothing (the objects went with the contexts).
class GLShareGroup
{
public:
    // `makeCurrent` makes some context of the group current on the calling thread (false when it cannot).
    explicit GLShareGroup(std::function<bool()> makeCurrent);

    // Texture names: genTextures asks GL for names that the group does not hold yet and records them;
    // removeTexture forgets the name and deletes the texture (also one the group never handed out).
    // Both expect a context of this group current on the calling thread.
    std::vector<quint32> genTextures(int count);
    bool doesTextureExist(quint32 name) const;
    void removeTexture(quint32 name);

    // Deletes the texture with a context of the group current, restoring the caller's context after;
    // does nothing once the group is closed.
    void releaseTexture(quint32 name);

    bool isOpen() const;
    // Called by the owner of the last context, with it current: deletes what is still recorded.
    void close();
    // The group's contexts went without one of them current: its names are forgotten, nothing is deleted
    // (the objects went with the contexts, and the names mean nothing to any other context).
    void abandon();

private:
    mutable std::mutex m_mutex;
    std::function<bool()> m_makeCurrent;
    std::set<quint32> m_textures;
    bool m_open = true;
};

} // namespace platform
