#pragma once

#include <any>
#include <functional>

namespace platform {

class Window;

// Windows run as sheets: a sheet hangs from the top of its parent window, moves with it, and keeps all
// mouse and key input from the parent until it ends (modal for that window only). Ending a sheet gives
// the parent its input back and then calls the end callback with the return code and the context given at
// the start; the sheet stays on screen until the callback or the caller orders it out.
class Sheet
{
public:
    using DidEnd = std::function<void(Window *sheet, int returnCode, const std::any &context)>;

    // False (and nothing shown) when either window is missing, they are the same, the sheet is already
    // a sheet somewhere, or the parent already has a sheet: a window carries one sheet at a time.
    static bool beginSheet(Window *sheet, Window *parent, DidEnd didEnd = {}, std::any context = {});
    // Does nothing for a window that is not running as a sheet.
    static void endSheet(Window *sheet, int returnCode = 0);

    // How far below the parent's top edge its sheets hang: a menu bar across the top of its content stays in
    // sight above them.
    static void setTopInset(Window *parent, double inset);
    static double topInset(const Window *parent);

    static Window *attachedSheet(const Window *parent);
    static Window *sheetParent(const Window *sheet);
    // Whether a sheet (a window or a panel) keeps input from the window.
    static bool blocksInput(const Window *parent);

    // Panels run as sheets on their own dialogs; these mark their parent as blocked meanwhile.
    static bool beginPanelSheet(Window *parent);
    static void endPanelSheet(Window *parent);
};

} // namespace platform
