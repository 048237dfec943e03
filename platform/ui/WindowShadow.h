#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace platform {

class Window;

// The shadow of one of our borderless windows, which no window manager draws: a window of its own that
// takes no input and that no window manager handles, kept just behind the window and following its place, size,
// visibility and alpha, where a compositor blends it with what lies below (it is left out elsewhere). The
// shadow is the window's own shape (its drawn alpha when it is not opaque), blurred and offset downward;
// it is drawn again only when the window's size changed, or on request after the window's shape changed.
class WindowShadow : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal blurRadius = 10.0;
    static constexpr int offsetDown = 3;

    explicit WindowShadow(Window *window);
    ~WindowShadow() override;

    // Draws the shadow again from the window's current shape.
    void invalidateShadow();
    QImage shadowImage();
    // How many times the shadow was drawn (for tests).
    int renderCount() const { return m_renderCount; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    void showBehind();
    QImage windowShape() const;

    QPointer<Window> m_window;
    QImage m_shadow;
    int m_margin = 0;
    int m_renderCount = 0;
};

} // namespace platform
