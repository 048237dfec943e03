#include "DisplayFade.h"

#include <MainThread.h>

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr double StepsPerSecond = 30.0;

std::function<void(double)> &sleeper()
{
    static std::function<void(double)> fn;
    return fn;
}

void pause(double seconds)
{
    if (sleeper())
        sleeper()(seconds);
    else
        QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
}

} // namespace

DisplayFade::DisplayFade() = default;

DisplayFade::~DisplayFade()
{
    if (m_reservationTimer)
        MainThread::cancelDelayedPerform(m_reservationTimer);
    for (const QPointer<QWidget> &overlay : m_overlays)
        delete overlay.data();
}

void DisplayFade::setSleeperForTesting(std::function<void(double)> fn)
{
    sleeper() = std::move(fn);
}

bool DisplayFade::compositorRuns()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t *connection = x11->connection();
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner
        = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool runs = owner && owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return runs;
}

bool DisplayFade::acquireReservation(double seconds)
{
    if (m_reserved)
        return false;
    m_reserved = true;
    const quint64 number = ++m_reservationNumber;
    // The reservation bounds how long the screens can stay dark, whatever the caller does.
    m_reservationTimer = MainThread::performAfterDelay(seconds, [this, number] {
        m_reservationTimer = 0;
        if (m_reserved && m_reservationNumber == number) {
            hideOverlays();
            m_reserved = false;
        }
    });
    return true;
}

void DisplayFade::releaseReservation()
{
    if (m_reservationTimer)
        MainThread::cancelDelayedPerform(m_reservationTimer);
    m_reservationTimer = 0;
    m_reserved = false;
    hideOverlays();
}

void DisplayFade::fadeToBlack(double seconds)
{
    if (!compositorRuns()) {
        showOverlays(1.0);
        return;
    }
    showOverlays(0.0);
    step(0.0, 1.0, seconds);
}

void DisplayFade::fadeFromBlack(double seconds)
{
    if (m_overlays.isEmpty())
        return;
    if (compositorRuns())
        step(1.0, 0.0, seconds);
    hideOverlays();
}

void DisplayFade::step(double from, double to, double seconds)
{
    const int steps = std::max(1, static_cast<int>(std::lround(seconds * StepsPerSecond)));
    for (int i = 1; i <= steps; ++i) {
        pause(seconds / steps);
        setOpacity(from + (to - from) * i / steps);
    }
}

void DisplayFade::showOverlays(double opacity)
{
    if (m_overlays.isEmpty()) {
        for (QScreen *screen : QGuiApplication::screens()) {
            auto *overlay = new QWidget(nullptr,
                                        Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                            | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
            overlay->setAttribute(Qt::WA_ShowWithoutActivating);
            overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
            overlay->setAutoFillBackground(true);
            QPalette palette = overlay->palette();
            palette.setColor(QPalette::Window, Qt::black);
            overlay->setPalette(palette);
            overlay->setGeometry(screen->geometry());
            m_overlays.append(overlay);
        }
    }
    setOpacity(opacity);
    for (const QPointer<QWidget> &overlay : m_overlays)
        if (overlay) {
            overlay->show();
            overlay->raise();
        }
    QGuiApplication::sync();
}

void DisplayFade::setOpacity(double opacity)
{
    for (const QPointer<QWidget> &overlay : m_overlays)
        if (overlay)
            overlay->setWindowOpacity(opacity);
    QGuiApplication::sync();
}

bool DisplayFade::dark() const
{
    return std::any_of(m_overlays.cbegin(), m_overlays.cend(),
                       [](const QPointer<QWidget> &overlay) { return overlay && overlay->isVisible(); });
}

void DisplayFade::hideOverlays()
{
    for (const QPointer<QWidget> &overlay : m_overlays)
        delete overlay.data();
    m_overlays.clear();
}

} // namespace platform
