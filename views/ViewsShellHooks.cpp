/*
 * Gates feedback sounds and beeps on a user default, read afresh at each call so that a changed
 * setting applies at once.
 */
#include "ViewsShellHooks.h"

#include <EventSounds.h>
#include <UserDefaults.h>

#include <QApplication>

namespace {

bool soundsOn()
{
    return platform::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("KXPrefSoundCheckBox"));
}

} // namespace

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
    // Goes through the current hooks object, so an overridden beep() is honoured.
    if (soundsOn())
        current().beep();
}
