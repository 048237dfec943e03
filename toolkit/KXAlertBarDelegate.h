#pragma once

class KXAlertBar;

// The optional messages an alert bar sends its delegate; the empty bodies stand for a delegate that
// does not answer them.
class KXAlertBarDelegate
{
public:
    virtual ~KXAlertBarDelegate() = default;

    virtual void alertBarWillOpen(KXAlertBar *) { }
    virtual void alertBarDidOpen(KXAlertBar *) { }
    virtual void alertBarWillClose(KXAlertBar *) { }
    virtual void alertBarDidClose(KXAlertBar *) { }
    virtual void buttonOneWasPressedForAlertBar(KXAlertBar *) { }
    virtual void buttonTwoWasPressedForAlertBar(KXAlertBar *) { }
};
