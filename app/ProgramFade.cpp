#include "ProgramFade.h"

void ProgramFade::fadeToBlack(double seconds, double reserveSeconds)
{
    if (m_nested > 0 || !m_fade.acquireReservation(reserveSeconds)) {
        ++m_nested;
        return;
    }
    m_fade.fadeToBlack(seconds);
}

void ProgramFade::fadeBack(double seconds)
{
    if (m_nested > 0) {
        --m_nested;
        return;
    }
    m_fade.fadeFromBlack(seconds);
    m_fade.releaseReservation();
}
