/*
 * Animates a scroll view by changing its real frame at each step and running the entry's update
 * function on the document after each change. Unless the entry sets dontCacheTarget, the start
 * step also lays a snapshot over the document, as a subview of it, and stores it on the scroll
 * view under its own key. The clean-up step takes that snapshot away, so it has to follow every
 * start. Entries marked animateAsPlainView are handed to the platform::View overloads in all four
 * steps.
 */
#include "NSScrollViewAnimatedResize.h"

#include "KXViewRep.h"
#include "NSViewAnimated.h"
#include "PersistentProperties.h"
#include "ScrollView.h"

#include <algorithm>

const QString NSScrollView_AnimatedResize_DocumentViewViewRepKey
    = QStringLiteral("NSScrollView_AnimatedResize_DocumentViewViewRepKey");

namespace {

void updateDocument(platform::ScrollView *view, const KXAnimationDictionary &d)
{
    if (d.documentViewUpdateFrame && view->documentView())
        d.documentViewUpdateFrame(view->documentView());
}

// The snapshot of what the document will show: with an update function, the document is first laid
// out for the larger of the two sizes, captured, and put back as it was.
KXViewRep *documentSnapshot(platform::ScrollView *view, const KXAnimationDictionary &d, const QRectF &start,
                            const QRectF &end)
{
    platform::View *document = view->documentView();
    if (!document)
        return nullptr;
    if (!d.documentViewUpdateFrame)
        return new KXViewRep(document);
    const QRectF scrollFrame = view->frame();
    const QRectF documentFrame = document->frame();
    const QPointF visibleOrigin = view->documentVisibleRect().topLeft();
    // Each dimension takes its own maximum: going from 200 by 300 to 400 by 100 lays the document
    // out for 400 by 300, so the snapshot covers both ends of the resize.
    view->setFrame(
        QRectF(start.topLeft(), QSizeF(std::max(start.width(), end.width()), std::max(start.height(), end.height()))));
    d.documentViewUpdateFrame(document);
    auto *rep = new KXViewRep(document, view->documentVisibleRect());
    view->setFrame(scrollFrame);
    document->setFrame(documentFrame);
    // The scroll position comes last, once both frames it depends on are back; it was read before
    // the resize could shift it.
    view->contentView()->scrollToPoint(visibleOrigin);
    return rep;
}

} // namespace

void kxAnimationWillStart(platform::ScrollView *view, const KXAnimationDictionary &d)
{
    // The cast selects the platform::View overload; without it the call would resolve to this same
    // function and recurse without end.
    if (d.animateAsPlainView)
        return kxAnimationWillStart(static_cast<platform::View *>(view), d);
    const QRectF start = d.startFrame.value_or(view->frame());
    const QRectF end = d.endFrame.value_or(start);
    if (!d.dontCacheTarget) {
        if (KXViewRep *rep = documentSnapshot(view, d, start, end)) {
            if (d.documentViewBackgroundColor) {
                rep->setBackgroundColor(*d.documentViewBackgroundColor);
                rep->setOpaque(true);
            }
            // The document view cannot be null here, since documentSnapshot returns null without
            // one.
            view->documentView()->addSubview(rep);
            storeViewRep(view, rep, NSScrollView_AnimatedResize_DocumentViewViewRepKey);
        }
    }
    setFrameAndMarkForDisplayIfNeeded(view, start);
    updateDocument(view, d);
}

void kxSetProgress(platform::ScrollView *view, double progress, const KXAnimationDictionary &d)
{
    if (d.animateAsPlainView)
        return kxSetProgress(static_cast<platform::View *>(view), progress, d);
    const QRectF frame = d.startFrame ? KXAnimation::frameForAnimation(d, progress) : view->frame();
    setFrameAndMarkForDisplayIfNeeded(view, frame);
    updateDocument(view, d);
}

void kxAnimationDidEnd(platform::ScrollView *view, const KXAnimationDictionary &d)
{
    if (d.animateAsPlainView)
        return kxAnimationDidEnd(static_cast<platform::View *>(view), d);
    // The end frame falls back to the start frame, then to the current one, so an entry without
    // frames leaves the scroll view where it is.
    const QRectF end = d.endFrame.value_or(d.startFrame.value_or(view->frame()));
    setFrameAndMarkForDisplayIfNeeded(view, end);
    updateDocument(view, d);
}

void kxCleanupAfterAnimation(platform::ScrollView *view, const KXAnimationDictionary &d)
{
    if (d.animateAsPlainView)
        return kxCleanupAfterAnimation(static_cast<platform::View *>(view), d);
    if (d.dontCacheTarget)
        return;
    // The stored pointer is weak and reads as null if the snapshot has already been destroyed, in
    // which case only the key is removed.
    if (KXViewRep *rep = storedViewRep(view, NSScrollView_AnimatedResize_DocumentViewViewRepKey)) {
        rep->removeFromSuperview();
        delete rep;
    }
    removePersistentPropertyForKey(view, NSScrollView_AnimatedResize_DocumentViewViewRepKey);
}
