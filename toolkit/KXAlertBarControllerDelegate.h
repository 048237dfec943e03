#pragma once

#include <QPointF>

class KXAlertBar;
class KXAnimation;

// The optional messages of an alert-bar queue to its delegate; the empty bodies stand for a delegate
// that does not answer them.
class KXAlertBarControllerDelegate
{
public:
    virtual ~KXAlertBarControllerDelegate() = default;

    // Before a bar opens: the top-left corner from which it hangs (container coordinates, y up) and
    // its width; both come in with the defaults (0, 0) and 300.
    virtual void positionAlertBar(KXAlertBar *, QPointF *, float *) { }
    virtual void alertBarWillShiftOpen(KXAlertBar *, KXAnimation *) { }
    virtual void alertBarWillShiftClose(KXAlertBar *, KXAnimation *) { }
    virtual void alertBarWillFadeClose(KXAlertBar *, KXAnimation *) { }
    virtual void alertBarWillFadeOpen(KXAlertBar *, KXAnimation *) { }
    virtual void alertBarDidShiftOpen(KXAlertBar *) { }
    virtual void alertBarDidShiftClose(KXAlertBar *) { }
    virtual void alertBarDidFadeClose(KXAlertBar *) { }
    virtual void alertBarDidFadeOpen(KXAlertBar *) { }
    virtual void alertBarWasAddedToQueue(KXAlertBar *) { }
    virtual void alertBarWasRemovedFromQueue(KXAlertBar *) { }
};
