#include "ViewsShellHooks.h"

#include <EventSounds.h>
#include <UserDefaults.h>

#include <QApplication>

#include <atomic>

namespace {

std::atomic<ViewsShellHooks *> &installed()
{
    static std::atomic<ViewsShellHooks *> hooks {nullptr};
    return hooks;
}

bool soundsOn()
{
    return platform::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("KXPrefSoundCheckBox"));
}

} // namespace

ViewsShellHooks &ViewsShellHooks::current()
{
    static ViewsShellHooks fallback;
    ViewsShellHooks *hooks = installed().load();
    return hooks ? *hooks : fallback;
}

void ViewsShellHooks::install(ViewsShellHooks *hooks)
{
    installed() = hooks;
}

void ViewsShellHooks::beep()
{
    QApplication::beep();
}

void ViewsShellHooks::playSoundIfEnabled(const QString &name)
{
    if (soundsOn())
        platform::EventSounds::shared().play(name);
}

void ViewsShellHooks::beepIfEnabled()
{
    if (soundsOn())
        current().beep();
}
