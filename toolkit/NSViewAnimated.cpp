/*
 * Animates a view through a snapshot that stands in for it, or by moving the view itself when the
 * entry sets dontCacheTarget; fades apply only to the snapshot. The start step creates the
 * snapshot, hides the view and stores the snapshot on the view, and the progress and end steps
 * look it up there to move and fade it. The steps must run in the order start, progress, end,
 * clean-up, because only the clean-up deletes the snapshot and shows the view again.
 */
#include "NSViewAnimated.h"

#include "KXViewRep.h"
#include "PersistentProperties.h"
#include "View.h"

const QString NSView_Animated_ViewRepKey = QStringLiteral("NSView_Animated_ViewRepKey");

KXViewRep *storedViewRep(const platform::View *view, const QString &key)
{
    const QVariant value = persistentPropertyForKey(view, key);
    // The property holds a weak pointer, so a snapshot that has been destroyed, a missing key or
    // an object of another type all give null.
    return qobject_cast<KXViewRep *>(value.value<QPointer<QObject>>().data());
}

void storeViewRep(platform::View *view, KXViewRep *rep, const QString &key)
{
    if (rep)
        setPersistentProperty(static_cast<const QObject *>(view), QVariant::fromValue(QPointer<QObject>(rep)), key);
    else
        removePersistentPropertyForKey(view, key);
}

void setFrameAndMarkForDisplayIfNeeded(platform::View *view, const QRectF &frame)
{
    if (!view || frame == view->frame())
        return;
    // The old frame is saved before the change because the superview has to repaint the area the
    // view leaves as well as the one it enters.
    const QRectF old = view->frame();
    view->setFrame(frame);
    if (platform::View *super = view->superview()) {
        super->setNeedsDisplayInRect(old);
        super->setNeedsDisplayInRect(frame);
    }
}

void kxAnimationWillStart(platform::View *view, const KXAnimationDictionary &d)
{
    const QRectF start = d.startFrame.value_or(view->frame());
    if (d.dontCacheTarget) {
        setFrameAndMarkForDisplayIfNeeded(view, start);
        return;
    }
    // The snapshot is taken before any change of frame.
    auto *rep = new KXViewRep(view);
    if (d.effect == KXAnimation_EffectFadeIn)
        rep->setOpacity(0.0f);
    else if (d.effect == KXAnimation_EffectFadeOut)
        rep->setOpacity(1.0f);
    rep->setFrame(start);
    platform::View *super = view->superview();
    if (super)
        super->addSubviewPositioned(rep, platform::View::Above, view);
    // From here until the end step the view keeps its own frame while hidden; only the snapshot
    // moves.
    view->setHidden(true);
    if (super) {
        super->setNeedsDisplayInRect(view->frame());
        super->setNeedsDisplayInRect(rep->frame());
    }
    if (KXViewRep *previous = storedViewRep(view, NSView_Animated_ViewRepKey))
        delete previous; // a second entry for the same view replaces the first one's snapshot
    storeViewRep(view, rep, NSView_Animated_ViewRepKey);
}

void kxSetProgress(platform::View *view, double progress, const KXAnimationDictionary &d)
{
    const QRectF frame = d.startFrame ? KXAnimation::frameForAnimation(d, progress) : view->frame();
    if (d.dontCacheTarget) {
        setFrameAndMarkForDisplayIfNeeded(view, frame);
        return;
    }
    KXViewRep *rep = storedViewRep(view, NSView_Animated_ViewRepKey);
    if (!rep)
        return;
    // At progress 0.25 a fade-in has opacity 0.25 and a fade-out 0.75; with any other effect the
    // opacity is left alone.
    if (d.effect == KXAnimation_EffectFadeIn)
        rep->setOpacity(float(progress));
    else if (d.effect == KXAnimation_EffectFadeOut)
        rep->setOpacity(float(1.0 - progress));
    setFrameAndMarkForDisplayIfNeeded(rep, frame);
}

void kxAnimationDidEnd(platform::View *view, const KXAnimationDictionary &d)
{
    // An end frame counts only together with a start frame, matching the progress step, which also
    // stays at the current frame without one.
    const QRectF end = d.startFrame ? d.endFrame.value_or(*d.startFrame) : view->frame();
    if (d.dontCacheTarget) {
        setFrameAndMarkForDisplayIfNeeded(view, end);
        return;
    }
    if (KXViewRep *rep = storedViewRep(view, NSView_Animated_ViewRepKey)) {
        if (d.effect == KXAnimation_EffectFadeIn)
            rep->setOpacity(1.0f);
        else if (d.effect == KXAnimation_EffectFadeOut)
            rep->setOpacity(0.0f);
        setFrameAndMarkForDisplayIfNeeded(rep, end);
    }
    // The hidden view takes its final frame now, so it is already in place when the clean-up
    // reveals it.
    view->setFrame(end);
}

void kxCleanupAfterAnimation(platform::View *view, const KXAnimationDictionary &d)
{
    if (d.dontCacheTarget)
        return;
    // A view that faded out stays hidden after the animation; showing it again is up to the
    // caller.
    if (d.effect != KXAnimation_EffectFadeOut)
        view->setHidden(false);
    if (KXViewRep *rep = storedViewRep(view, NSView_Animated_ViewRepKey)) {
        rep->removeFromSuperview();
        delete rep;
    }
    removePersistentPropertyForKey(view, NSView_Animated_ViewRepKey);
}
