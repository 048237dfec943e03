#pragma once

#include "KXAnimation.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class KXAlertBarController;
class KXAlertBarDelegate;
class KXAlertBarView;
class QTimer;

// One alert of a window's alert strip: a coloured bar that slides down under the window's header and
// reports progress, success, failure or an undoable action, with up to two buttons. The bar owns its
// view, carries the caller's alert record, tells its delegate when it opens, closes and when a button
// is pressed, can remove itself from its queue after a time-out, and builds the animation entries with
// which the queue shifts or fades it in and out.
//
// Bars are shared: the queue holds the bars it shows, and a pending time-out keeps its bar alive.
class KXAlertBar : public QObject, public std::enable_shared_from_this<KXAlertBar>
{
    Q_OBJECT

public:
    // The action of a button gets the bar; an action that has no use for it ignores it.
    using Action = std::function<void(KXAlertBar *)>;

    // A status bar (kind 2) with no text, both buttons hidden and no time-out.
    static std::shared_ptr<KXAlertBar> create();
    // A null title hides its button.
    static std::shared_ptr<KXAlertBar> create(int type, const QString &text, const QString &buttonOneTitle,
                                              const QString &buttonTwoTitle);
    ~KXAlertBar() override;

    KXAlertBarView *alertBarView() const { return m_alertBarView.data(); }
    KXAlertBarController *alertBarController() const { return m_alertBarController; }
    void setAlertBarController(KXAlertBarController *controller) { m_alertBarController = controller; }
    bool isOpen() const { return m_isOpen; }

    // Not owned: the delegate must outlive the bar or be cleared first.
    KXAlertBarDelegate *delegate() const { return m_delegate; }
    void setDelegate(KXAlertBarDelegate *delegate) { m_delegate = delegate; }
    QVariant userInfo() const { return m_userInfo; }
    void setUserInfo(const QVariant &info) { m_userInfo = info; }

    // Seconds after opening before the bar removes itself from its queue; negative: never. Read when
    // the bar opens; the time runs only while the bar shows, and starts again in full each time it opens.
    double timeout() const { return m_timeout; }
    void setTimeout(double seconds) { m_timeout = seconds; }
    bool hasPendingTimeout() const { return m_timeoutTimer != nullptr; }

    // Targets are not owned: an action whose target has gone is not sent.
    void setButtonOneTarget(QObject *target, Action action);
    void setButtonTwoTarget(QObject *target, Action action);
    QObject *buttonOneTarget() const { return m_buttonOneTarget; }
    QObject *buttonTwoTarget() const { return m_buttonTwoTarget; }

    void buttonOneWasPressed();
    void buttonTwoWasPressed();

    void willOpen();
    void didOpen();
    void willClose();
    void didClose();
    void didTimeout();

    // Two entries each, the bar view's first and its shadow's second. The origin is the top-left
    // corner from which the bar hangs down, in the container's coordinates (y up).
    QList<KXAnimationDictionary> shiftOpenAnimations(const QPointF &origin, float width) const;
    QList<KXAnimationDictionary> shiftCloseAnimations() const;
    QList<KXAnimationDictionary> fadeOpenAnimations(const QPointF &origin, float width) const;
    QList<KXAnimationDictionary> fadeCloseAnimations() const;

private:
    KXAlertBar();
    void stopTimeout();
    void pressButton(void (KXAlertBarDelegate::*message)(KXAlertBar *), const QPointer<QObject> &target,
                     const Action &action);

    // Owned; guarded because a window that goes first takes its subviews with it.
    QPointer<KXAlertBarView> m_alertBarView;
    KXAlertBarController *m_alertBarController = nullptr;
    bool m_isOpen = false;
    KXAlertBarDelegate *m_delegate = nullptr;
    QVariant m_userInfo;
    double m_timeout = -1.0;
    QTimer *m_timeoutTimer = nullptr;
    QPointer<QObject> m_buttonOneTarget;
    QPointer<QObject> m_buttonTwoTarget;
    Action m_buttonOneAction;
    Action m_buttonTwoAction;
};
