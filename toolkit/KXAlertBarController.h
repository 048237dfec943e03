#pragma once

#include "Window.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <memory>

class KXAlertBar;
class KXAlertBarControllerDelegate;

// The alert bars of one window in a queue, the first of them shown under the window's header. Adding
// to an empty queue slides the bar down (shift open), removing the last bar slides it back up (shift
// close), and any other change of the shown bar cross-fades between the two in place. Every change is
// one blocking animation of a quarter second, to which the delegate may add its own entries so that
// the window's other views move with the bar.
class KXAlertBarController
{
public:
    static constexpr double kAnimationDuration = 0.25;
    static constexpr float kDefaultWidth = 300.0f;

    // The delegate is not owned.
    KXAlertBarController(platform::Window *containerWindow, KXAlertBarControllerDelegate *delegate);
    ~KXAlertBarController();
    KXAlertBarController(const KXAlertBarController &) = delete;
    KXAlertBarController &operator=(const KXAlertBarController &) = delete;

    platform::Window *containerWindow() const { return m_containerWindow; }
    KXAlertBarControllerDelegate *delegate() const { return m_delegate; }
    const QList<std::shared_ptr<KXAlertBar>> &alertBarQueue() const { return m_alertBarQueue; }
    KXAlertBar *currentAlertBar() const;

    // Each returns once its animation has run.
    void addAlertBarToQueue(const std::shared_ptr<KXAlertBar> &bar);
    void removeAlertBarFromQueue(const std::shared_ptr<KXAlertBar> &bar);
    void insertAlertBarAsCurrentAlertBar(const std::shared_ptr<KXAlertBar> &bar);
    void replaceCurrentAlertBarWithAlertBar(const std::shared_ptr<KXAlertBar> &bar);

    void shiftOpenAlertBar(KXAlertBar *bar);
    void shiftCloseAlertBar(KXAlertBar *bar);
    void fadeBetweenClosingAlertBar(KXAlertBar *oldBar, KXAlertBar *newBar);

private:
    std::shared_ptr<KXAlertBar> makeCurrentAlertBar(const std::shared_ptr<KXAlertBar> &bar, bool replace);
    void positionAlertBar(KXAlertBar *bar, QPointF *origin, float *width);

    QPointer<platform::Window> m_containerWindow;
    QList<std::shared_ptr<KXAlertBar>> m_alertBarQueue;
    KXAlertBarControllerDelegate *m_delegate;
};
