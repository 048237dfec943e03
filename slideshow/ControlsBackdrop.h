#pragma once

#include <QObject>
#include <QPointer>

#include <Window.h>

// Where no compositor runs, the X server cannot blend a translucent window with what lies below it: the
// browser's control panels would show as black bands over the photo. This gives each control window a
// picture of the part of the photo window that lies under it, taken again whenever the photo window has drawn,
// so that the panels look as they do with a compositor.
class ControlsBackdrop : public QObject
{
    Q_OBJECT

public:
    ControlsBackdrop(platform::Window *photoWindow, QList<platform::Window *> controls, QObject *parent = nullptr);

    // Whether the windows of this display need it: an X display without a compositor.
    static bool isNeeded();

    // Takes the pictures now (also called on the turn after the photo window drew).
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshSoon();

    QPointer<platform::Window> m_photoWindow;
    QList<QPointer<platform::Window>> m_controls;
    bool m_pending = false;
    bool m_grabbing = false;
};
