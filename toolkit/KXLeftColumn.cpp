#include "KXLeftColumn.h"

#include "KXResizeStripes.h"
#include "KXRightColumn.h"
#include "KXShellHooks.h"

#include <UserDefaults.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

KXLeftColumn::KXLeftColumn(const QRectF &frame)
    : platform::View(frame)
{ }

double KXLeftColumn::widthWithinWindow(double width, double contentWidth, double rightMinimum)
{
    return std::max(std::min(width, contentWidth - rightMinimum), KXResizeStripes::LeftColumnViewMinimumWidth);
}

void KXLeftColumn::awakeFromNib()
{
    const QVariant saved = platform::UserDefaults::standardUserDefaults().objectForKey(SavedWidthKey);
    bool ok = false;
    double width = saved.toDouble(&ok);
    if (saved.isValid() && ok && std::isfinite(width)) {
        // The window may be narrower than the one the width was saved in: the right column, the handle and
        // the buttons beside them stay inside it.
        const platform::Window *win = window();
        if (win && win->contentView()) {
            const double rightMinimum = m_outlets.resizeStripes ? m_outlets.resizeStripes->rightColumnViewMinimumWidth()
                                                                : KXResizeStripes::RightColumnViewMinimumWidth;
            width = widthWithinWindow(width, win->contentView()->bounds().width() - frame().x(), rightMinimum);
        }
        setFrame(QRectF(frame().x(), frame().y(), width, frame().height()));
    }
    m_awakeFromNibCalled = true;
}

void KXLeftColumn::setFrame(const QRectF &frame)
{
    const double x = frame.x(), y = frame.y(), h = frame.height();
    const double minimum = m_outlets.resizeStripes ? m_outlets.resizeStripes->leftColumnViewMinimumWidth()
                                                   : KXResizeStripes::LeftColumnViewMinimumWidth;
    const double w = std::max(frame.width(), minimum);
    const platform::Window *win = window();
    const double contentWidth = win && win->contentView() ? win->contentView()->bounds().width() : x + w;
    const KXShellHooks &shell = KXShellHooks::current();
    const double inset = shell.isPhotoView() || shell.isBoxView() ? GridBottomStripInset : 0.0;

    const Outlets &o = m_outlets;
    if (o.rightColumn)
        o.rightColumn->setFrame(QRectF(x + w, y, contentWidth - w, h));
    // The handle stays centred on the boundary, also when the window's resizing stops at the minimum width.
    if (o.resizeStripes) {
        const double handleWidth = o.resizeStripes->frame().width();
        o.resizeStripes->setFrame(QRectF(x + w - std::floor(handleWidth / 2), y, handleWidth, h));
    }
    if (o.bottomButtonView) {
        const QRectF strip = o.bottomButtonView->frame();
        o.bottomButtonView->setFrame(QRectF(inset, strip.y(), w - inset, strip.height()));
        if (o.bottomRightButtonView && o.previewButton) {
            const double stripWidth = o.previewButton->frame().x() - w;
            o.bottomRightButtonView->setFrame(QRectF(x + w, strip.y(), stripWidth, strip.height()));
            if (o.autosharingPhotosView) {
                const QRectF share = o.autosharingPhotosView->frame();
                double sx = std::floor((stripWidth - share.width()) * 0.5);
                // Without room for the text the view keeps to the strip's left edge and the text goes.
                if (o.autosharingTextField)
                    o.autosharingTextField->setHidden(sx < 0);
                sx = std::max(sx, 0.0);
                o.autosharingPhotosView->setFrameOrigin(QPointF(sx, share.y()));
            }
        }
    }
    platform::View::setFrame(QRectF(x, y, w, h));
    if (m_awakeFromNibCalled)
        platform::UserDefaults::standardUserDefaults().setDouble(w, SavedWidthKey);
}
