/*
 * Keeps a queue of alert bars whose first entry is the one on show, and animates each change at
 * the front. A bar added to an empty queue slides open, the last one removed slides closed, and a
 * change from one bar to another is a cross-fade. The queue is altered before a closing or
 * replacing animation starts, so the front already names the bar that is coming in. The optional
 * delegate can position bars and adjust animations before they run.
 */
#include "KXAlertBarController.h"

#include "KXAlertBar.h"
#include "KXAlertBarControllerDelegate.h"
#include "KXAlertBarView.h"
#include "KXAnimation.h"

KXAlertBarController::KXAlertBarController(platform::Window *containerWindow, KXAlertBarControllerDelegate *delegate)
    : m_containerWindow(containerWindow)
    , m_delegate(delegate)
{ }

KXAlertBarController::~KXAlertBarController()
{
    // Bars that outlive their queue (a pending time-out holds them) must not call back into it.
    for (const auto &bar : std::as_const(m_alertBarQueue)) {
        // A bar may have been handed to another controller since, whose pointer must stay.
        if (bar->alertBarController() == this)
            bar->setAlertBarController(nullptr);
    }
}

KXAlertBar *KXAlertBarController::currentAlertBar() const
{
    return m_alertBarQueue.isEmpty() ? nullptr : m_alertBarQueue.first().get();
}

void KXAlertBarController::addAlertBarToQueue(const std::shared_ptr<KXAlertBar> &bar)
{
    if (!bar)
        return;
    bar->setAlertBarController(this);
    m_alertBarQueue.append(bar);
    // Later bars wait unseen. For the first bar, the delegate gets the opening messages before the
    // one about being added.
    if (m_alertBarQueue.size() == 1)
        shiftOpenAlertBar(bar.get());
    if (m_delegate)
        m_delegate->alertBarWasAddedToQueue(bar.get());
}

void KXAlertBarController::removeAlertBarFromQueue(const std::shared_ptr<KXAlertBar> &bar)
{
    const qsizetype index = m_alertBarQueue.indexOf(bar);
    if (!bar || index < 0)
        return;
    const std::shared_ptr<KXAlertBar> keepAlive = bar;
    // Every entry of the bar goes, so a bar queued twice cannot come back: removing A from A, B, A
    // leaves B. The index taken beforehand still tells whether it was showing; a waiting bar
    // leaves without animation.
    m_alertBarQueue.removeAll(bar);
    if (index == 0) {
        if (m_alertBarQueue.isEmpty())
            shiftCloseAlertBar(bar.get());
        else
            fadeBetweenClosingAlertBar(bar.get(), m_alertBarQueue.first().get());
    }
    if (m_delegate)
        m_delegate->alertBarWasRemovedFromQueue(bar.get());
    // A bar out of the queue may still have a time-out pending; it must not call back into a controller
    // that may be gone by then.
    if (bar->alertBarController() == this)
        bar->setAlertBarController(nullptr);
}

void KXAlertBarController::insertAlertBarAsCurrentAlertBar(const std::shared_ptr<KXAlertBar> &bar)
{
    if (!makeCurrentAlertBar(bar, false))
        return;
    if (m_delegate)
        m_delegate->alertBarWasAddedToQueue(bar.get());
}

void KXAlertBarController::replaceCurrentAlertBarWithAlertBar(const std::shared_ptr<KXAlertBar> &bar)
{
    const std::shared_ptr<KXAlertBar> old = makeCurrentAlertBar(bar, true);
    if (!old)
        return;
    // The local pointer keeps the replaced bar alive for this message, even if the queue was its
    // last owner.
    if (m_delegate) {
        m_delegate->alertBarWasRemovedFromQueue(old.get());
        m_delegate->alertBarWasAddedToQueue(bar.get());
    }
}

// Puts bar at the front, before the current bar or in its place, and fades between them. Answers the bar that
// was current, or nothing when there was none to fade from (an empty queue simply takes the bar) or bar
// already leads.
std::shared_ptr<KXAlertBar> KXAlertBarController::makeCurrentAlertBar(const std::shared_ptr<KXAlertBar> &bar,
                                                                      bool replace)
{
    if (!bar)
        return nullptr;
    if (m_alertBarQueue.isEmpty()) {
        addAlertBarToQueue(bar);
        return nullptr;
    }
    // Answering nothing for a bar already in front also keeps the callers from reporting it as
    // added or removed.
    if (m_alertBarQueue.first() == bar)
        return nullptr;
    std::shared_ptr<KXAlertBar> old = m_alertBarQueue.first();
    // This has to precede the fade, because the bar's willOpen finds its container window through
    // the controller.
    bar->setAlertBarController(this);
    // With A, B queued, replacing by C leaves C, B, while inserting C gives C, A, B, and A fades
    // back in once C is removed.
    if (replace)
        m_alertBarQueue[0] = bar;
    else
        m_alertBarQueue.prepend(bar);
    fadeBetweenClosingAlertBar(old.get(), bar.get());
    // The link is cut after the fade, so the old bar keeps its controller while its closing
    // messages are sent.
    if (replace && old->alertBarController() == this)
        old->setAlertBarController(nullptr);
    return old;
}

void KXAlertBarController::positionAlertBar(KXAlertBar *bar, QPointF *origin, float *width)
{
    *origin = QPointF(0, 0);
    *width = kDefaultWidth;
    // The delegate may overwrite either default through the pointers, so both are filled in
    // beforehand.
    if (m_delegate)
        m_delegate->positionAlertBar(bar, origin, width);
    KXAlertBarView *view = bar->alertBarView();
    // Only the width changes. It must be set before the opening entries are built, as they take
    // the bar's size from this frame.
    view->setFrameSize(QSizeF(*width, view->frame().height()));
}

void KXAlertBarController::shiftOpenAlertBar(KXAlertBar *bar)
{
    KXAnimation animation(kAnimationDuration);
    QPointF origin;
    float width;
    positionAlertBar(bar, &origin, &width);
    bar->willOpen();
    animation.addAnimations(bar->shiftOpenAnimations(origin, width));
    // The delegate gets the animation after the bar's own entries are in and before it starts, so
    // it can still add entries that run alongside.
    if (m_delegate)
        m_delegate->alertBarWillShiftOpen(bar, &animation);
    animation.animate();
    // The time-out is armed here, after animate() has returned.
    bar->didOpen();
    if (m_delegate)
        m_delegate->alertBarDidShiftOpen(bar);
}

void KXAlertBarController::shiftCloseAlertBar(KXAlertBar *bar)
{
    KXAnimation animation(kAnimationDuration);
    bar->willClose();
    animation.addAnimations(bar->shiftCloseAnimations());
    if (m_delegate)
        m_delegate->alertBarWillShiftClose(bar, &animation);
    animation.animate();
    bar->didClose();
    if (m_delegate)
        m_delegate->alertBarDidShiftClose(bar);
}

void KXAlertBarController::fadeBetweenClosingAlertBar(KXAlertBar *oldBar, KXAlertBar *newBar)
{
    // One animation carries the entries of both bars, two from each, so the old fades out while
    // the new fades in. The old bar's willClose comes first and stops its time-out, so it cannot
    // expire while it is being replaced.
    KXAnimation animation(kAnimationDuration);
    oldBar->willClose();
    QPointF origin;
    float width;
    positionAlertBar(newBar, &origin, &width);
    newBar->willOpen();
    animation.addAnimations(oldBar->fadeCloseAnimations());
    animation.addAnimations(newBar->fadeOpenAnimations(origin, width));
    if (m_delegate) {
        m_delegate->alertBarWillFadeClose(oldBar, &animation);
        m_delegate->alertBarWillFadeOpen(newBar, &animation);
    }
    animation.animate();
    oldBar->didClose();
    if (m_delegate)
        m_delegate->alertBarDidFadeClose(oldBar);
    newBar->didOpen();
    if (m_delegate)
        m_delegate->alertBarDidFadeOpen(newBar);
}
