#include "NSWindowDarken.h"

#include "DarkWindow.h"

#include <PersistentProperties.h>

#include <memory>

namespace {

// The property table owns the dark window; dropping the value lets it go.
using DarkWindowHandle = std::shared_ptr<DarkWindow>;

const QObject *key(const platform::Window *window)
{
    return static_cast<const QObject *>(window);
}

} // namespace

DarkWindow *darkWindowOf(const platform::Window *window)
{
    const QVariant value = persistentPropertyForKey(key(window), NSWindowDarkenDarkWindowKey);
    return value.canConvert<DarkWindowHandle>() ? value.value<DarkWindowHandle>().get() : nullptr;
}

bool darkWindowOpen(const platform::Window *window)
{
    return darkWindowOf(window) != nullptr;
}

void openDarkWindow(platform::Window *window)
{
    openDarkWindowWithStyleMask(window, window->styleMask());
}

void openDarkWindowWithStyleMask(platform::Window *window, unsigned styleMask)
{
    if (darkWindowOpen(window))
        return;
    DarkWindowHandle dark(new DarkWindow(styleMask));
    dark->attachToWindow(window);
    setPersistentProperty(key(window), QVariant::fromValue(dark), NSWindowDarkenDarkWindowKey);
}

void closeDarkWindow(platform::Window *window)
{
    DarkWindow *dark = darkWindowOf(window);
    if (!dark)
        return;
    dark->detachFromWindow();
    removePersistentPropertyForKey(key(window), NSWindowDarkenDarkWindowKey);
}

void darkenByAmount(platform::Window *window, float amount)
{
    darkenByAmount(window, amount, window->styleMask());
}

void darkenByAmount(platform::Window *window, float amount, unsigned darkWindowStyleMask)
{
    if (!darkWindowOpen(window)) {
        setPersistentProperty(key(window), QVariant(float(window->alphaValue())), NSWindowDarkenOriginalWindowAlpha);
        openDarkWindowWithStyleMask(window, darkWindowStyleMask);
    }
    window->setAlphaValue(1.0 - amount);
}

void undarken(platform::Window *window)
{
    if (!darkWindowOpen(window))
        return;
    const QVariant alpha = persistentPropertyForKey(key(window), NSWindowDarkenOriginalWindowAlpha);
    if (alpha.isValid())
        window->setAlphaValue(alpha.toFloat());
    closeDarkWindow(window);
    removePersistentPropertyForKey(key(window), NSWindowDarkenOriginalWindowAlpha);
}

void updateDarkWindowPositionAndSize(platform::Window *window)
{
    if (DarkWindow *dark = darkWindowOf(window))
        dark->updatePositionAndSize();
}
