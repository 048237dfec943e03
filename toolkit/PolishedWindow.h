#pragma once

#include "KXPopupWindowParentWindow.h"

#include <QImage>

// The main window: a textured window whose whole background is one picture built from image pieces (a dark
// grey body between a top and a bottom bar, and in the flat variant stretched side edges), rebuilt at every
// resize. Popups can be shown over it.
class PolishedWindow : public KXPopupWindowParentWindow
{
    Q_OBJECT

public:
    static constexpr double MinimumSide = 150.0;
    static constexpr int StripeMinimumWidth = 300;

    explicit PolishedWindow(const QRectF &contentRect,
                            unsigned styleMask
                            = TitledWindowMask | ClosableWindowMask | MiniaturizableWindowMask | ResizableWindowMask);
    ~PolishedWindow() override;

    bool flat() const { return m_flat; }
    void setFlat(bool flat);

    // The background picture for the window's current size.
    QImage sizedPolishedBackground() const;

    void windowDidResize(platform::Window *window) override;
    QSizeF windowWillResize(platform::Window *window, const QSizeF &proposedSize) override;
    void setMinSize(const QSizeF &size) override;
    // A frame set by the program redisplays at once and re-orients the breadcrumb bar.
    void setFrame(const QRectF &frame, bool display) override;
    void setFrame(const QRectF &frame, bool display, bool animate) override;

private:
    bool m_flat = false;
    bool m_forceDisplay = false;
};
