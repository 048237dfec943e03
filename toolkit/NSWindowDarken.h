#pragma once

#include <QString>

namespace platform {
class Window;
}
class DarkWindow;

// Darkening of any window: its alpha drops over a black window of the same shape right behind it. The state
// lives in the window's per-object property table.
inline const QString NSWindowDarkenDarkWindowKey = QStringLiteral("NSWindow_Darken_DarkWindowKey");
inline const QString NSWindowDarkenOriginalWindowAlpha = QStringLiteral("NSWindow_Darken_OriginalWindowAlpha");

bool darkWindowOpen(const platform::Window *window);
DarkWindow *darkWindowOf(const platform::Window *window);
void openDarkWindow(platform::Window *window);
void openDarkWindowWithStyleMask(platform::Window *window, unsigned styleMask);
void closeDarkWindow(platform::Window *window);
void darkenByAmount(platform::Window *window, float amount);
void darkenByAmount(platform::Window *window, float amount, unsigned darkWindowStyleMask);
void undarken(platform::Window *window);
void updateDarkWindowPositionAndSize(platform::Window *window);
