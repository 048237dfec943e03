/*
 * Watches the photo window and its views for painting, and the control windows for moving,
 * resizing and showing, and answers with new backdrops for the controls. Event-driven requests go
 * through refreshSoon, which folds those of one turn into a single refresh on the next; the
 * constructor calls refresh directly. The windows are held by guarded pointers, so they may be
 * destroyed before this object.
 */
#include "ControlsBackdrop.h"

#include <DisplayFade.h>
#include <MainThread.h>

#include <QEvent>
#include <QGuiApplication>
#include <QPixmap>

#include <algorithm>

ControlsBackdrop::ControlsBackdrop(platform::Window *photoWindow, QList<platform::Window *> controls, QObject *parent)
    : QObject(parent)
    , m_photoWindow(photoWindow)
{
    if (!photoWindow)
        return;
    // The photo is drawn by the window's views: any of them drawing may change what lies under a panel.
    photoWindow->installEventFilter(this);
    // The views are collected once, so a view must exist before this object is constructed for its
    // drawing to be noticed.
    for (QWidget *view : photoWindow->findChildren<QWidget *>())
        view->installEventFilter(this);
    for (platform::Window *control : controls) {
        if (!control)
            continue;
        m_controls.append(control);
        control->installEventFilter(this);
    }
    refresh();
}

bool ControlsBackdrop::isNeeded()
{
    // "xcb" is the name of Qt's X11 platform plugin. On other platforms the compositor is not
    // asked about at all.
    return QGuiApplication::platformName() == QLatin1String("xcb") && !platform::DisplayFade::compositorRuns();
}

bool ControlsBackdrop::eventFilter(QObject *watched, QEvent *event)
{
    const bool control = std::any_of(m_controls.begin(), m_controls.end(),
                                     [watched](const QPointer<platform::Window> &window) { return window == watched; });
    switch (event->type()) {
    case QEvent::Paint:
        // grab() makes the photo window and its views paint, so without the m_grabbing check each
        // refresh would request the next one without end. A control's own painting does not change
        // the photo and is ignored.
        if (!control && !m_grabbing)
            refreshSoon();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
        if (control)
            refreshSoon();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ControlsBackdrop::refreshSoon()
{
    if (m_pending)
        return;
    m_pending = true;
    const QPointer<ControlsBackdrop> self(this);
    // The guarded pointer covers the case that this object is destroyed before the turn comes.
    // m_pending is cleared before the refresh, so a later event can schedule another.
    platform::MainThread::performOnNextTurn([self] {
        if (!self)
            return;
        self->m_pending = false;
        self->refresh();
    });
}

void ControlsBackdrop::refresh()
{
    if (!m_photoWindow)
        return;
    const QPoint origin = m_photoWindow->geometry().topLeft();
    for (const QPointer<platform::Window> &control : std::as_const(m_controls)) {
        if (!control)
            continue;
        // Moves the control's rectangle into the photo window's coordinates: with the photo at
        // (100, 50) and a control at (300, 650), the area to grab starts at (200, 600).
        const QRect under = control->geometry().translated(-origin);
        m_grabbing = true;
        QImage picture = m_photoWindow->grab(under).toImage();
        m_grabbing = false;
        // Where the panel reaches past the photo window, nothing of ours lies below: black, as the photo's ground.
        if (picture.size() != control->size()) {
            QImage whole(control->size() * picture.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
            whole.setDevicePixelRatio(picture.devicePixelRatio());
            whole.fill(Qt::black);
            picture = whole;
        }
        control->setBackdrop(picture);
    }
}
