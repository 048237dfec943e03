#pragma once

#include <Clock.h>

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace platform {

// Fades every display to black and back, as the program does around full screen and slideshows: a reservation
// bounds how long the screens may stay dark, then fades of a given length run, the caller waiting for each.
// The fade is a black overlay window over each screen whose opacity is stepped; where no compositor runs,
// opacity cannot show, and the overlay simply appears at the end of a fade to black and goes at the start of a
// fade back. Main thread only. Tests derive from it and record the calls.
class DisplayFade
{
public:
    DisplayFade();
    virtual ~DisplayFade();
    DisplayFade(const DisplayFade &) = delete;
    DisplayFade &operator=(const DisplayFade &) = delete;

    // Reserves the displays for `seconds`: when the reservation runs out before it is released, the screens
    // come back by themselves. Answers false when a reservation is already held.
    virtual bool acquireReservation(double seconds);
    virtual void releaseReservation();
    // Fades over `seconds` to black (or back from it), returning when the fade has ended.
    virtual void fadeToBlack(double seconds);
    virtual void fadeFromBlack(double seconds);

    bool reserved() const { return m_reserved; }
    // Whether the black overlay shows now.
    bool dark() const;
    // Whether a compositor shows window opacity on this display.
    static bool compositorRuns();
    // Waits between the fade's steps; tests make it return at once.
    static void setSleeperForTesting(std::function<void(double seconds)> sleeper);

private:
    void showOverlays(double opacity);
    void setOpacity(double opacity);
    void hideOverlays();
    void step(double from, double to, double seconds);

    QList<QPointer<QWidget>> m_overlays;
    bool m_reserved = false;
    quint64 m_reservationNumber = 0;
    Clock::TimerId m_reservationTimer = 0;
};

} // namespace platform
