/*
 * Carries one alert bar through opening, timing, button presses and closing. The controller calls
 * willOpen, runs an animation and calls didOpen, and closing follows the same pattern; the
 * animation entries are computed from the view's current frames. The delegate hears of these
 * stages, and of a button press before the button's own action runs. Button presses and pending
 * time-outs hold a shared reference, so a handler that drops the bar from its queue does not
 * destroy it in the middle of a call.
 */
#include "KXAlertBar.h"

#include "KXAlertBarController.h"
#include "KXAlertBarDelegate.h"
#include "KXAlertBarView.h"
#include "KXViewShadowView.h"
#include "Window.h"

#include <QTimer>

KXAlertBar::KXAlertBar()
    : m_alertBarView(new KXAlertBarView)
{
    m_alertBarView->setAlertBar(this);
}

std::shared_ptr<KXAlertBar> KXAlertBar::create()
{
    return create(KXAlertBarView::Status, QString(), QString(), QString());
}

std::shared_ptr<KXAlertBar> KXAlertBar::create(int type, const QString &text, const QString &buttonOneTitle,
                                               const QString &buttonTwoTitle)
{
    // The bar must live in a shared_ptr from the start, because button presses and time-outs call
    // shared_from_this. The constructor is private, so make_shared cannot be used here.
    std::shared_ptr<KXAlertBar> bar(new KXAlertBar);
    bar->m_alertBarView->setType(type);
    bar->m_alertBarView->setText(text);
    bar->m_alertBarView->setButtonOneTitle(buttonOneTitle);
    bar->m_alertBarView->setButtonTwoTitle(buttonTwoTitle);
    bar->m_timeout = -1.0;
    return bar;
}

KXAlertBar::~KXAlertBar()
{
    delete m_timeoutTimer;
    // The views may still sit in a window when the last owner lets go of an open bar.
    if (m_alertBarView) {
        if (m_alertBarView->shadowView())
            m_alertBarView->shadowView()->removeFromSuperview();
        m_alertBarView->removeFromSuperview();
        // The view outlives the bar until its deferred deletion runs, so its pointer back to the
        // bar has to be cleared first.
        m_alertBarView->setAlertBar(nullptr);
        // Later, not now: the last owner may let go from inside a click on the view's own button.
        m_alertBarView->deleteLater();
    }
}

void KXAlertBar::setButtonOneTarget(QObject *target, Action action)
{
    m_buttonOneTarget = target;
    m_buttonOneAction = std::move(action);
}

void KXAlertBar::setButtonTwoTarget(QObject *target, Action action)
{
    m_buttonTwoTarget = target;
    m_buttonTwoAction = std::move(action);
}

// Both buttons share this path; the member pointer selects which delegate message is sent.
void KXAlertBar::pressButton(void (KXAlertBarDelegate::*message)(KXAlertBar *), const QPointer<QObject> &target,
                             const Action &action)
{
    // A handler may take the bar out of its queue, which would otherwise be its last owner.
    const std::shared_ptr<KXAlertBar> keepAlive = shared_from_this();
    if (m_delegate)
        (m_delegate->*message)(this);
    // The target is checked after the delegate has run, so a target destroyed by the delegate's
    // handler no longer gets the action.
    if (target && action)
        action(this);
}

void KXAlertBar::buttonOneWasPressed()
{
    pressButton(&KXAlertBarDelegate::buttonOneWasPressedForAlertBar, m_buttonOneTarget, m_buttonOneAction);
}

void KXAlertBar::buttonTwoWasPressed()
{
    pressButton(&KXAlertBarDelegate::buttonTwoWasPressedForAlertBar, m_buttonTwoTarget, m_buttonTwoAction);
}

void KXAlertBar::willOpen()
{
    // The bar counts as open from here, before the animation has shown it, and stops counting as
    // open in willClose, before it has faded or slid away.
    m_isOpen = true;
    m_alertBarView->willOpen();
    if (m_delegate)
        m_delegate->alertBarWillOpen(this);
    platform::Window *window = m_alertBarController ? m_alertBarController->containerWindow() : nullptr;
    // Without a container window the bar is still marked open and the delegate told, but no view
    // is attached.
    if (!window)
        return;
    // The animation that follows draws both while hidden and shows them when it ends; the shadow is
    // added second so that it lies over the bar.
    m_alertBarView->setHidden(true);
    m_alertBarView->shadowView()->setHidden(true);
    window->contentView()->addSubview(m_alertBarView.data());
    window->contentView()->addSubview(m_alertBarView->shadowView());
}

void KXAlertBar::didOpen()
{
    m_alertBarView->didOpen();
    // A timer left from an earlier opening goes first, so the bar tracks one timer at a time.
    stopTimeout();
    // Zero also arms the timer: it fires once control is back in the event loop. A time-out of 2.5
    // gives 2500 milliseconds.
    if (m_timeout >= 0.0) {
        // The pending timer keeps the bar alive until it fires.
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        timer->setInterval(int(m_timeout * 1000.0));
        // The captured pointer forms the hold on the bar and is released when the timer is
        // deleted. The timer is its own context object, so the connection ends with it.
        QObject::connect(timer, &QTimer::timeout, timer, [timer, bar = shared_from_this()] {
            // The pointer is cleared before didTimeout, because removal from the queue leads to
            // willClose and stopTimeout, which must not find a timer that has already fired. The
            // comparison leaves a newer timer alone.
            if (bar->m_timeoutTimer == timer)
                bar->m_timeoutTimer = nullptr;
            timer->deleteLater();
            bar->didTimeout();
        });
        m_timeoutTimer = timer;
        timer->start();
    }
    if (m_delegate)
        m_delegate->alertBarDidOpen(this);
}

void KXAlertBar::willClose()
{
    // A bar put back behind another keeps no time running: it gets its full time when it shows again,
    // instead of leaving the queue unseen.
    stopTimeout();
    m_isOpen = false;
    m_alertBarView->willClose();
    if (m_delegate)
        m_delegate->alertBarWillClose(this);
}

void KXAlertBar::didClose()
{
    // Both views leave the window before the delegate hears of the close, so its handler finds the
    // bar already detached.
    m_alertBarView->shadowView()->removeFromSuperview();
    m_alertBarView->removeFromSuperview();
    m_alertBarView->didClose();
    if (m_delegate)
        m_delegate->alertBarDidClose(this);
}

void KXAlertBar::stopTimeout()
{
    if (!m_timeoutTimer)
        return;
    m_timeoutTimer->stop();
    // Later: the timer's handler holds the bar, which may be the last hold on it.
    m_timeoutTimer->deleteLater();
    m_timeoutTimer = nullptr;
}

void KXAlertBar::didTimeout()
{
    // A bar that has left its queue has no controller, and its time-out then does nothing.
    if (m_alertBarController)
        m_alertBarController->removeAlertBarFromQueue(shared_from_this());
}

namespace {

// The frames keep the dictionary's defaults here; entries that move or place a view go through
// framedEntry.
KXAnimationDictionary entry(QObject *target, KXAnimationEffect effect, KXAnimationCurve curve)
{
    KXAnimationDictionary d;
    d.target = target;
    d.effect = effect;
    d.curve = curve;
    return d;
}

KXAnimationDictionary framedEntry(QObject *target, const QRectF &start, const QRectF &end, KXAnimationEffect effect,
                                  KXAnimationCurve curve)
{
    KXAnimationDictionary d = entry(target, effect, curve);
    d.startFrame = start;
    d.endFrame = end;
    return d;
}

} // namespace

// The controller must have sized the view before this call, since the width is read from its
// frame. With y up, origin (0, 500), a bar of 600 by 24 and a shadow 6 high, the bar's top edge
// stays at 500 while its bottom drops from 500 to 476. The shadow keeps its size and moves from y
// 494 to 470, just under the bar.
QList<KXAnimationDictionary> KXAlertBar::shiftOpenAnimations(const QPointF &o, float) const
{
    const QRectF bar = m_alertBarView->frame();
    const QRectF shadow = m_alertBarView->shadowView()->frame();
    const qreal w = bar.width();
    const qreal h = bar.height();
    return {framedEntry(m_alertBarView.data(), QRectF(o.x(), o.y(), w, 0), QRectF(o.x(), o.y() - h, w, h),
                        KXAnimation_EffectNone, KXAnimation_CurveEaseIn),
            framedEntry(m_alertBarView->shadowView(), QRectF(QPointF(o.x(), o.y() - shadow.height()), shadow.size()),
                        QRectF(QPointF(o.x(), o.y() - h - shadow.height()), shadow.size()), KXAnimation_EffectFadeIn,
                        KXAnimation_CurveEaseIn)};
}

// The opening run backwards from the current frames: a bar at y 476 and 24 high shrinks to no
// height at 500, and a shadow 6 high returns to y 494.
QList<KXAnimationDictionary> KXAlertBar::shiftCloseAnimations() const
{
    const QRectF bar = m_alertBarView->frame();
    const QRectF shadow = m_alertBarView->shadowView()->frame();
    const qreal h = bar.height();
    return {framedEntry(m_alertBarView.data(), bar, QRectF(bar.x(), bar.y() + h, bar.width(), 0),
                        KXAnimation_EffectNone, KXAnimation_CurveEaseIn),
            framedEntry(m_alertBarView->shadowView(), shadow,
                        QRectF(QPointF(bar.x(), bar.y() + h - shadow.height()), shadow.size()),
                        KXAnimation_EffectFadeOut, KXAnimation_CurveEaseIn)};
}

QList<KXAnimationDictionary> KXAlertBar::fadeOpenAnimations(const QPointF &o, float) const
{
    // Start and end frames are equal, so the views are placed at once where a shift would have
    // left them and only their opacity changes. For an origin at y 500, a bar 24 high and a shadow
    // 6 high, these are y 476 and 470.
    const QRectF bar(QPointF(o.x(), o.y() - m_alertBarView->frame().height()), m_alertBarView->frame().size());
    const QSizeF shadowSize = m_alertBarView->shadowView()->frame().size();
    const QRectF shadow(QPointF(o.x(), bar.y() - shadowSize.height()), shadowSize);
    return {
        framedEntry(m_alertBarView.data(), bar, bar, KXAnimation_EffectFadeIn, KXAnimation_CurveLinear),
        framedEntry(m_alertBarView->shadowView(), shadow, shadow, KXAnimation_EffectFadeIn, KXAnimation_CurveLinear)};
}

QList<KXAnimationDictionary> KXAlertBar::fadeCloseAnimations() const
{
    return {entry(m_alertBarView.data(), KXAnimation_EffectFadeOut, KXAnimation_CurveLinear),
            entry(m_alertBarView->shadowView(), KXAnimation_EffectFadeOut, KXAnimation_CurveLinear)};
}
