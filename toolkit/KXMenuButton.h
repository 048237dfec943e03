#pragma once

#include <Button.h>

// An image button that opens its menu when pressed. It draws one frame of a four-frame image strip:
// 0 normal, 2 pressed, 3 disabled (frame 1 is never drawn).
class KXMenuButton : public platform::Button
{
    Q_OBJECT

public:
    explicit KXMenuButton(const QRectF &frame = QRectF());

    bool mouseDownForButton() const { return m_mouseDown; }
    int stripFrame() const;

    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void rightMouseDown(const platform::Event &) override { }

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    bool isInside(const platform::Event &event) const;
    void setPressed(bool pressed);

    bool m_mouseDown = false;
    // The menu takes the release that ends its own tracking; the button must not click on it again.
    bool m_releaseTakenByMenu = false;
};
