#include "NSBitmapImageRepLockFocus.h"

#include <GraphicsContext.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// The bitmaps that hold the focus on this thread, innermost last, with the contexts drawing into them.
thread_local std::vector<std::pair<platform::BitmapImageRep, std::unique_ptr<platform::GraphicsContext>>> t_focused;

} // namespace

void lockFocus(const platform::BitmapImageRep &bitmap)
{
    std::unique_ptr<platform::GraphicsContext> context = bitmap ? bitmap.makeGraphicsContext(false) : nullptr;
    if (!context)
        return;
    platform::GraphicsContext::saveGraphicsState();
    platform::GraphicsContext::setCurrentContext(context.get());
    t_focused.emplace_back(bitmap, std::move(context));
}

void unlockFocus(const platform::BitmapImageRep &bitmap)
{
    // Unlocking a bitmap other than the innermost one would restore someone else's state.
    if (t_focused.empty() || !t_focused.back().first.isSameObject(bitmap))
        return;
    platform::GraphicsContext::restoreGraphicsState();
    t_focused.pop_back();
}
