#pragma once

#include <DisplayFade.h>
#include <FullScreenFade.h>

// The one display fade of the program: the menu commands use it directly, and the full-screen browser through
// its fade hook. A fade asked for while the display is already dark for another caller (the menu's full-screen
// command opening the browser, which fades as well) leaves the display to that caller.
class ProgramFade : public FullScreenFade
{
public:
    void fadeToBlack(double seconds, double reserveSeconds) override;
    void fadeBack(double seconds) override;

    platform::DisplayFade &displayFade() { return m_fade; }

private:
    platform::DisplayFade m_fade;
    int m_nested = 0;
};
