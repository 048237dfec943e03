/*
 * Observers on the library's collections queue a recount, while a change of the preference updates
 * the badge at once. Both end in update, which touches the icon only when the number differs from
 * the one last shown.
 */
#include "FacesIconBadge.h"

#include <Badger.h>
#include <MainThread.h>
#include <ObjectManager.h>
#include <UserDefaults.h>

#include <algorithm>

namespace {
const QString FacesDockKey = QStringLiteral("KXPrefFacesDockCheckBox");
}

FacesIconBadge::FacesIconBadge(std::function<int()> untaggedFaceCount)
    : m_count(std::move(untaggedFaceCount))
{
    ObjectManager &library = ObjectManager::sharedManager();
    for (const QString &key :
         {ObjectManager::PhotosKey, ObjectManager::BoxesKey, ObjectManager::TagsKey, ObjectManager::TrashKey})
        m_observations.push_back(library.observe(key, [this](const platform::KeyValueChange &) { scheduleUpdate(); }));
    m_observations.push_back(platform::UserDefaults::standardUserDefaults().observe(
        FacesDockKey, [this](const platform::KeyValueChange &) { update(); }));
    // The first count once the library is open.
    scheduleUpdate();
}

FacesIconBadge::~FacesIconBadge()
{
    *m_alive = false;
    if (m_shown > 0)
        Badger::clearBadge();
}

void FacesIconBadge::scheduleUpdate()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    // The task may outlive this object, so it holds its own share of the alive flag and checks it
    // before touching any member.
    platform::MainThread::performOnNextTurn([this, alive = m_alive] {
        if (!*alive)
            return;
        m_scheduled = false;
        update();
    });
}

void FacesIconBadge::update()
{
    const bool on = platform::UserDefaults::standardUserDefaults().boolForKey(FacesDockKey);
    // A count below 0 is raised to 0, since the unsigned cast below would turn it into a huge
    // number.
    const int count = on && m_count ? std::max(0, m_count()) : 0;
    if (count == m_shown)
        return;
    m_shown = count;
    Badger::updateBadge(unsigned(count));
}
