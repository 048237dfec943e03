/*
 * Resolves a sound name to a file through the main bundle and plays it with libcanberra over one
 * connection, opened at the first sound and then kept. A test player, when set, takes the path
 * instead, so no device is touched.
 */
#include "EventSounds.h"

#include "Bundle.h"

#include <QFile>

#include <canberra.h>

namespace platform {

struct EventSounds::Context
{
    ca_context *context = nullptr;
    bool failed = false;
    // The pointer is null when nothing was opened or the opening failed, because playFile has then
    // already destroyed the context.
    ~Context()
    {
        if (context)
            ca_context_destroy(context);
    }
};

EventSounds &EventSounds::shared()
{
    static EventSounds sounds;
    return sounds;
}

EventSounds::EventSounds()
    : m_context(std::make_unique<Context>())
{ }

// Defined here because the unique_ptr needs the complete Context to delete it.
EventSounds::~EventSounds() = default;

void EventSounds::setPlayerForTesting(std::function<bool(const QString &)> player)
{
    m_testPlayer = std::move(player);
}

bool EventSounds::play(const QString &name)
{
    const QString path = Bundle::mainBundle().pathForSoundResource(name);
    if (path.isEmpty())
        return false;
    if (m_testPlayer)
        return m_testPlayer(path);
    return playFile(path);
}

bool EventSounds::playFile(const QString &path)
{
    Context &c = *m_context;
    if (c.failed)
        return false;
    if (!c.context) {
        // Opening the connection finds out whether there is any sound device at all; if not, stay silent
        // for the rest of the run instead of trying again for every click.
        if (ca_context_create(&c.context) != CA_SUCCESS
            || ca_context_change_props(c.context, CA_PROP_APPLICATION_NAME, "Corvane", CA_PROP_APPLICATION_ID,
                                       "corvane", nullptr)
                != CA_SUCCESS
            || ca_context_open(c.context) != CA_SUCCESS) {
            // The create call itself may have failed and left no context to destroy.
            if (c.context)
                ca_context_destroy(c.context);
            c.context = nullptr;
            c.failed = true;
            return false;
        }
    }
    // Held in a variable so that the bytes outlive the call that reads them.
    const QByteArray file = QFile::encodeName(path);
    return ca_context_play(c.context, 0, CA_PROP_MEDIA_FILENAME, file.constData(), CA_PROP_MEDIA_ROLE, "event", nullptr)
        == CA_SUCCESS;
}

} // namespace platform
