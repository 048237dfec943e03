#pragma once

// Darkens the whole display around a change of what covers the screen (opening and closing the
// full-screen browser, starting and stopping a show), so the user never sees windows being rearranged.
// Both calls wait until the fade is done. The program installs the real fade; without one nothing fades.
class FullScreenFade
{
public:
    virtual ~FullScreenFade() = default;

    // Reserves the display for fades for `reserveSeconds` and fades it to solid black over `seconds`.
    virtual void fadeToBlack(double seconds, double reserveSeconds) { (void)seconds, (void)reserveSeconds; }
    // Fades back from black over `seconds` and releases the reservation.
    virtual void fadeBack(double seconds) { (void)seconds; }

    // The installed fade, else one that does nothing.
    static FullScreenFade &current();
    // Not owned; nullptr goes back to no fade.
    static void install(FullScreenFade *fade);
};
