/*
 * Dims a window by lowering its alpha while a DarkWindow is attached to it. The dark window's
 * owner and the alpha from before the darkening are persistent properties of the window, so these
 * functions keep no state of their own. darkenByAmount() stores both when no dark window is open;
 * undarken() restores the alpha, closes the dark window and drops both.
 */
#include "NSWindowDarken.h"

#include "DarkWindow.h"

#include <PersistentProperties.h>

#include <QPointer>

#include <memory>

namespace {

// The property table owns the dark window: dropping the value lets it go. A dark window destroyed by
// someone else first leaves an empty owner behind, which reads as no dark window.
class DarkWindowOwner
{
public:
    explicit DarkWindowOwner(DarkWindow *window)
        : m_window(window)
    { }
    ~DarkWindowOwner() { delete m_window.data(); }
    // The QVariant copies the shared_ptr handle instead; a copied owner would delete the window
    // while the other still held it.
    DarkWindowOwner(const DarkWindowOwner &) = delete;
    DarkWindowOwner &operator=(const DarkWindowOwner &) = delete;

    DarkWindow *get() const { return m_window.data(); }

private:
    QPointer<DarkWindow> m_window;
};

using DarkWindowHandle = std::shared_ptr<DarkWindowOwner>;

const QObject *key(const platform::Window *window)
{
    return static_cast<const QObject *>(window);
}

} // namespace

DarkWindow *darkWindowOf(const platform::Window *window)
{
    const QVariant value = persistentPropertyForKey(key(window), NSWindowDarkenDarkWindowKey);
    const DarkWindowHandle owner = value.canConvert<DarkWindowHandle>() ? value.value<DarkWindowHandle>() : nullptr;
    return owner ? owner->get() : nullptr;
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
    auto owner = std::make_shared<DarkWindowOwner>(new DarkWindow(styleMask));
    owner->get()->attachToWindow(window);
    setPersistentProperty(key(window), QVariant::fromValue(owner), NSWindowDarkenDarkWindowKey);
}

void closeDarkWindow(platform::Window *window)
{
    // Also drops the empty owner of a dark window that someone else destroyed.
    if (DarkWindow *dark = darkWindowOf(window))
        dark->detachFromWindow();
    // Comes after the detach, because dropping the property can release the last handle, whose
    // owner deletes the dark window.
    removePersistentPropertyForKey(key(window), NSWindowDarkenDarkWindowKey);
}

void darkenByAmount(platform::Window *window, float amount)
{
    darkenByAmount(window, amount, window->styleMask());
}

void darkenByAmount(platform::Window *window, float amount, unsigned darkWindowStyleMask)
{
    if (!darkWindowOpen(window)) {
        // Saved only while no dark window is open, so a repeated call does not record the dimmed
        // value: from 1.0, amounts 0.3 and then 0.5 set 0.7 and then 0.5, and undarken() still
        // returns to 1.0.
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
    // A dark window opened without darkenByAmount() has no saved alpha; the window's alpha then
    // stays as it is.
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
