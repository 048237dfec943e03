#pragma once

#include <Seam.h>

#include <QString>

namespace platform {
class View;
}

class NoViewsShellHooks;

// What the grids, the popup and the speed dial ask of the program beyond the chrome's questions
// (KXShellHooks) and the library's (ShellHooks): which main view is in front, and the beep. Their commands
// go to the controllers each widget is given.
class ViewsShellHooks : public platform::Seam<ViewsShellHooks>
{
public:
    using Fallback = NoViewsShellHooks;

    virtual ~ViewsShellHooks() = default;

    // The grid of the active main view, or null.
    virtual platform::View *currentView() const = 0;
    // The system beep (the named feedback sounds go through the event-sound service).
    virtual void beep();

    static constexpr const char *SeamName = "the views' shell hooks (ViewsShellHooks)";

    // "KXPrefSoundCheckBox" on: the named sound plays through the event-sound service, or the beep sounds.
    static void playSoundIfEnabled(const QString &name);
    static void beepIfEnabled();
};

// The views without a program around them (a demo, a test of one widget): no main view is in front.
class NoViewsShellHooks : public ViewsShellHooks
{
public:
    platform::View *currentView() const override { return nullptr; }
};
