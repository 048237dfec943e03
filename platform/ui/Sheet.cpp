/*
 * Keeps track of which window carries a sheet, in one static map from parent to attachment.
 * Beginning a sheet records it, places it under the parent's top edge and makes it a child window;
 * ending it undoes the record and the child link, then runs the callback. A panel sheet is an
 * entry without a sheet window, so it only marks the parent as blocked. Destroyed windows drop out
 * of the maps through a hook.
 */
#include "Sheet.h"

#include "Window.h"

#include <QVariant>

#include <algorithm>
#include <map>

namespace platform {

namespace {

struct Attachment
{
    Window *sheet = nullptr; // null for a panel sheet; cleared by the destruction hook below
    Sheet::DidEnd didEnd;
    std::any context;
};

std::map<const Window *, double> &topInsets()
{
    static std::map<const Window *, double> map;
    return map;
}

// Parent -> its sheet. Entries go when either window goes, so no parent stays blocked by a lost sheet.
std::map<const Window *, Attachment> &attachments()
{
    static std::map<const Window *, Attachment> map;
    return map;
}

std::map<const Window *, Attachment>::iterator findBySheet(const Window *sheet)
{
    // The map is keyed by parent, so finding a sheet means scanning it. A null argument never
    // matches, or it would find the panel entries.
    auto &map = attachments();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (sheet && it->second.sheet == sheet)
            return it;
    }
    return map.end();
}

void forgetWhenDestroyed(Window *window)
{
    // The property marks the window as hooked, so repeated sheets or insets do not pile up
    // connections.
    static const char *const hooked = "platformSheetHook";
    if (window->property(hooked).toBool())
        return;
    window->setProperty(hooked, true);
    // QObject emits destroyed from its own destructor, when the Window part is already gone, so
    // the pointer serves here only as a key to compare. The window may be a parent, a sheet or
    // both. The end callback is not run.
    QObject::connect(window, &QObject::destroyed, [window] {
        attachments().erase(window);
        topInsets().erase(window);
        auto it = findBySheet(window);
        if (it != attachments().end())
            attachments().erase(it);
    });
}

// Hangs the sheet from the parent's top edge (below what the parent keeps in sight there), centred.
void placeSheet(Window *sheet, Window *parent)
{
    // Where the parent is now: a window manager may have moved it, or made it smaller, since the program placed it.
    const QRectF p = parent->isVisible() ? parent->liveFrame() : parent->frame();
    const QSizeF s = sheet->frame().size();
    // y grows upward here. A parent at y 100 with height 400 and inset 20 gives top 480, so a
    // sheet 150 high gets y 330.
    const double top = p.y() + p.height() - std::clamp(Sheet::topInset(parent), 0.0, p.height());
    sheet->setFrameOrigin(QPointF(p.x() + (p.width() - s.width()) / 2, top - s.height()));
}

} // namespace

bool Sheet::beginSheet(Window *sheet, Window *parent, DidEnd didEnd, std::any context)
{
    // A window that already carries a sheet cannot become one, but a running sheet may be given a
    // sheet of its own.
    if (!sheet || !parent || sheet == parent || attachments().count(parent) || findBySheet(sheet) != attachments().end()
        || attachments().count(sheet))
        return false;
    attachments()[parent] = Attachment {sheet, std::move(didEnd), std::move(context)};
    forgetWhenDestroyed(parent);
    forgetWhenDestroyed(sheet);
    placeSheet(sheet, parent);
    parent->addChildWindow(sheet, Window::Above);
    sheet->makeKeyAndOrderFront();
    return true;
}

void Sheet::endSheet(Window *sheet, int returnCode)
{
    auto it = findBySheet(sheet);
    if (it == attachments().end())
        return;
    // The entry is moved out and erased before the callback runs, so the callback finds the parent
    // free and can begin another sheet on it. The local copy keeps the context alive meanwhile.
    Attachment attachment = std::move(it->second);
    Window *parent = const_cast<Window *>(it->first);
    attachments().erase(it);
    parent->removeChildWindow(sheet);
    if (attachment.didEnd)
        attachment.didEnd(sheet, returnCode, attachment.context);
}

void Sheet::setTopInset(Window *parent, double inset)
{
    if (!parent)
        return;
    forgetWhenDestroyed(parent);
    // Read when a sheet is placed; changing it does not move a sheet already hanging.
    topInsets()[parent] = inset;
}

double Sheet::topInset(const Window *parent)
{
    const auto it = topInsets().find(parent);
    return it == topInsets().end() ? 0.0 : it->second;
}

Window *Sheet::attachedSheet(const Window *parent)
{
    const auto it = attachments().find(parent);
    // Also null while a panel sheet blocks the parent; blocksInput covers both cases.
    return it == attachments().end() ? nullptr : it->second.sheet;
}

Window *Sheet::sheetParent(const Window *sheet)
{
    const auto it = findBySheet(sheet);
    return it == attachments().end() ? nullptr : const_cast<Window *>(it->first);
}

bool Sheet::blocksInput(const Window *parent)
{
    return attachments().count(parent) > 0;
}

bool Sheet::beginPanelSheet(Window *parent)
{
    if (!parent || attachments().count(parent))
        return false;
    attachments()[parent] = Attachment {};
    forgetWhenDestroyed(parent);
    return true;
}

void Sheet::endPanelSheet(Window *parent)
{
    const auto it = attachments().find(parent);
    // A window sheet on the same parent is left alone; endSheet has to end that one.
    if (it != attachments().end() && !it->second.sheet)
        attachments().erase(it);
}

} // namespace platform
