#pragma once

#include <ObserverToken.h>

#include <functional>
#include <memory>
#include <vector>

// The number of faces that wait for a name, on the program's icon (the icon of its windows, which task bars and
// window switchers show), while the General preference "KXPrefFacesDockCheckBox" is on. The count follows the
// library's changes, recounted once per turn of the event loop however many changes the turn brought.
class FacesIconBadge
{
public:
    explicit FacesIconBadge(std::function<int()> untaggedFaceCount);
    ~FacesIconBadge();
    FacesIconBadge(const FacesIconBadge &) = delete;
    FacesIconBadge &operator=(const FacesIconBadge &) = delete;

    // Counts now and badges the icon, or gives the icon back when the preference is off or no face waits.
    void update();
    // The count on the icon now; 0 for none.
    int shownCount() const { return m_shown; }

private:
    void scheduleUpdate();

    std::function<int()> m_count;
    int m_shown = 0;
    bool m_scheduled = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<platform::ObserverToken> m_observations;
};
