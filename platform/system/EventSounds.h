#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace platform {

// The program's short feedback sounds ("photo_click", "box_click", "tag_land"), played through the
// desktop's event-sound service from the sound resources of the bundle. Without a sound device, or when
// the service cannot start, playing is silent: a missing sound never disturbs what the user does.
class EventSounds
{
public:
    static EventSounds &shared();
    ~EventSounds();

    // Plays the named sound resource without waiting; false when nothing was played (unknown name, no
    // device).
    bool play(const QString &name);

    // Tests see what would be played instead of a device.
    void setPlayerForTesting(std::function<bool(const QString &path)> player);

private:
    EventSounds();
    bool playFile(const QString &path);

    struct Context;
    std::unique_ptr<Context> m_context;
    std::function<bool(const QString &)> m_testPlayer;
};

} // namespace platform
