#pragma once

#include "Responder.h"
#include "View.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QWidget>

#include <memory>

namespace platform {

class Event;
class Window;
class WindowDrag;
class DraggingDestinationRouter;
class WindowShadow;

// The optional messages a window sends its delegate; the default bodies are what "the delegate does
// not answer" means.
class WindowDelegate
{
public:
    virtual ~WindowDelegate() = default;
    virtual QSizeF windowWillResize(Window *, const QSizeF &proposedSize) { return proposedSize; }
    virtual bool windowShouldClose(Window *) { return true; }
    virtual void windowWillClose(Window *) { }
    virtual void windowDidMove(Window *) { }
    virtual void windowDidResize(Window *) { }
    virtual void windowDidBecomeKey(Window *) { }
    virtual void windowDidResignKey(Window *) { }
    virtual void windowDidMiniaturize(Window *) { }
};

// A top-level window with the platform's geometry: its frame is in screen coordinates (origin at the
// bottom-left of the main screen, y up). The frame is the content rectangle: decorations belong to
// the window manager and are not part of it. Child windows keep their place relative to the parent
// when it moves.
class Window : public QWidget, public Responder
{
    Q_OBJECT

public:
    enum StyleMask : unsigned {
        BorderlessWindowMask = 0,
        TitledWindowMask = 1,
        ClosableWindowMask = 2,
        MiniaturizableWindowMask = 4,
        ResizableWindowMask = 8,
        TexturedBackgroundWindowMask = 256,
    };
    enum Level { NormalWindowLevel = 0, FloatingWindowLevel = 3, ModalPanelWindowLevel = 8, StatusWindowLevel = 25 };
    enum OrderingMode { Below = -1, Out = 0, Above = 1 };
    // What the window manager is told the window is. Only documents get a task-bar entry and are
    // activated when shown; the others are activated only by makeKeyWindow().
    enum WindowKind {
        DocumentWindowKind, // an ordinary window
        PanelWindowKind, // a floating panel or popup over its parent; may take keys
        ToolTipWindowKind, // a bubble placed exactly where the program puts it
        // a shadow, darkening or animation layer, or a panel whose keys reach it through the window it floats
        // over: never given the window system's keyboard
        DecorationWindowKind,
    };

    explicit Window(const QRectF &contentRect, unsigned styleMask = TitledWindowMask);
    ~Window() override;

    unsigned styleMask() const { return m_styleMask; }
    View *contentView() const { return m_contentView; }
    // Replaces the content view; the window takes ownership and sizes it to the content rectangle.
    void setContentView(View *view);

    // --- Geometry
    // Every change of the frame made by the program, including moves and the child windows following
    // their parent, goes through setFrame(), so subclasses see them all. Moves and resizes made by the
    // window system (the user dragging the border) set the frame directly and reach the delegate.
    QRectF frame() const { return m_frame; }
    virtual void setFrame(const QRectF &frame, bool display = true);
    // The animated form; the window itself takes the new frame in one step.
    virtual void setFrame(const QRectF &frame, bool display, bool animate);
    void setFrameOrigin(const QPointF &origin);
    void setContentSize(const QSizeF &size);
    // Where the window is on the screen now (also after the window system moved it).
    QRectF liveFrame() const;
    QSizeF minSize() const { return m_minSize; }
    // The least size a resize by the user or the program leaves the window at. The window manager is told too, so
    // that a drag on the window's border stops there rather than fight the window.
    virtual void setMinSize(const QSizeF &size);
    QPointF convertBaseToScreen(const QPointF &point) const;
    QPointF convertScreenToBase(const QPointF &point) const;
    QPointF mouseLocationOutsideOfEventStream() const;

    // --- Look
    QColor backgroundColor() const { return m_backgroundColor; }
    virtual void setBackgroundColor(const QColor &color);
    // A pattern colour: the image is tiled from the window's bottom-left corner.
    void setBackgroundPattern(const QImage &tile);
    QImage backgroundPattern() const { return m_pattern; }
    // What shows through a translucent window where no compositor blends it with what lies below: a picture of
    // the window's size drawn under its background. A null picture (the default) draws nothing under it.
    void setBackdrop(const QImage &picture);
    const QImage &backdrop() const { return m_backdrop; }
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque);
    double alphaValue() const { return m_alpha; }
    void setAlphaValue(double alpha);
    // Sends what the windows were told (their alpha values, frames) to the window system now, without turning
    // the event loop, for work that holds the main thread and shows frames as it goes.
    static void sendToWindowSystem();
    // Whether the window system blends translucent windows with what lies below them (a compositor runs). Where
    // it does not, their clear pixels show black.
    static bool windowSystemBlends();
    // Puts the top-level widget `lower` right below `upper` (below the window manager's frame around it), now.
    static void stackRightBelow(QWidget *lower, QWidget *upper);
    bool hasShadow() const { return m_hasShadow; }
    // Borderless windows get their shadow from us (WindowShadow); the window manager draws the others.
    void setHasShadow(bool on);
    WindowShadow *ownShadow() const { return m_ownShadow.get(); }
    bool ignoresMouseEvents() const { return m_ignoresMouse; }
    void setIgnoresMouseEvents(bool ignores);
    int level() const { return m_level; }
    void setLevel(int level);
    WindowKind windowKind() const { return m_kind; }
    void setWindowKind(WindowKind kind);
    // Whether the window covers its screen through the window manager's full-screen state, above the desktop's
    // task bars and panels (without a window manager its frame alone covers the screen).
    void setFullScreenState(bool on);
    // Cuts the window to the non-transparent pixels of its background picture, so that rounded windows
    // show no black corners on a desktop without a compositor.
    bool isShapedByBackground() const { return m_shapedByBackground; }
    void setShapedByBackground(bool on);
    // The same for a clear window whose views draw its body (a popup's rounded panel): the window is cut to
    // what they draw at its present size, now and whenever its size changes.
    bool isShapedByContent() const { return m_shapedByContent; }
    void setShapedByContent(bool on);
    bool isMovableByWindowBackground() const { return m_movableByBackground; }
    void setMovableByWindowBackground(bool on) { m_movableByBackground = on; }

    // --- Ordering, key and main
    void orderFront();
    void orderOut();
    void orderWindow(OrderingMode place, Window *relativeTo);
    void makeKeyAndOrderFront();
    bool isVisible() const;
    virtual bool canBecomeKeyWindow() const;
    virtual bool canBecomeMainWindow() const;
    virtual void makeKeyWindow();
    virtual void makeMainWindow();
    // Whether the keys of the key window reach the program through this window's share of the window system's
    // keyboard: the key window's own, unless a window hands its keys on (see takeWindowSystemKeyboard()).
    virtual bool takesKeysOf(const Window *keyWindow) const;
    bool isKeyWindow() const;
    bool isMainWindow() const;

    // --- Child windows
    void addChildWindow(Window *child, OrderingMode place);
    void removeChildWindow(Window *child);
    QList<Window *> childWindows() const;
    Window *parentWindow() const { return m_parentWindow; }

    // --- Closing, zooming, miniaturising. The window manager's buttons come here too: its close
    // button through performClose(), its maximise and minimise buttons through zoom() and
    // miniaturize(), so an override that refuses them keeps the window as it is.
    virtual void performClose();
    virtual void closeWindow();
    // Toggles a resizable window between the frame the user gave it and the standard frame: the
    // visible frame of the screen the window is on.
    virtual void zoom();
    bool isZoomed() const;
    QRectF standardFrame() const;
    virtual void miniaturize();
    void deminiaturize();
    bool isMiniaturized() const;

    WindowDelegate *delegate() const { return m_delegate; }
    void setDelegate(WindowDelegate *delegate) { m_delegate = delegate; }

    // --- Display
    void displayIfNeeded();
    void display();
    bool viewsNeedDisplay() const { return !m_dirty.isEmpty(); }
    // How many display passes actually drew (for tests).
    int displayCount() const { return m_displayCount; }

    // --- Responders and events
    Responder *firstResponder() const;
    bool makeFirstResponder(Responder *responder);
    bool acceptsMouseMovedEvents() const { return m_acceptsMouseMoved; }
    void setAcceptsMouseMovedEvents(bool on) { m_acceptsMouseMoved = on; }
    // Delivers an event as the window system would: clicks to the view hit at the location, drags and
    // releases to the view that took the click, keys to the first responder. Returns the view that got
    // a mouse event.
    virtual void sendEvent(const Event &event);
    View *mouseTarget() const { return m_mouseTarget; }
    // Routes drags over the window to the views registered as their destinations.
    DraggingDestinationRouter &draggingDestinations() { return *m_dropRouter; }

    // The window a widget belongs to, if it is one of ours.
    static Window *forWidget(const QWidget *widget);

signals:
    void didMove(platform::Window *window);
    void didResize(platform::Window *window);
    void willClose(platform::Window *window);

protected:
    // Asks for the window system's keyboard. Where the window manager refuses it while the program has the keyboard,
    // the program moves it to this window itself once the window shows, as long as the window still takes the key
    // window's keys (takesKeysOf()).
    void takeWindowSystemKeyboard();

    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class View;

    void applyQtGeometry();
    void applyFrame(const QRectF &frame, bool display);
    void applyWindowState(Qt::WindowStates states);
    bool windowSystemState(Qt::WindowState state) const;
    void applyFlags();
    void markDirty(const QRegion &qtRegion);
    void mouseMovedTo(const QPointF &basePoint, const Event &event);
    void mouseLeftWindow();
    bool dragsWindow(const Event &event);
    void updateOwnShadow();
    void updateShape();
    void updateTransientParent();
    void moveChildren(const QPointF &delta);
    void restackChildren();
    void stackBehindChildren();
    void handKeysToSheet();

    unsigned m_styleMask;
    QRectF m_frame;
    QSizeF m_minSize;
    View *m_contentView = nullptr;
    QColor m_backgroundColor;
    QImage m_pattern;
    QImage m_backdrop;
    bool m_opaque = true;
    double m_alpha = 1.0;
    bool m_hasShadow = true;
    bool m_ignoresMouse = false;
    bool m_movableByBackground = false;
    bool m_acceptsMouseMoved = false;
    int m_level = NormalWindowLevel;
    WindowKind m_kind = DocumentWindowKind;
    // A child window ordered below its parent (a darkening layer): out of the window manager's hands, which would
    // keep it above the parent it belongs to, and stacked by the program right behind the parent.
    bool m_behindParent = false;
    bool m_shapedByBackground = false;
    bool m_shapedByContent = false;
    bool m_updatingShape = false;
    bool m_applyingGeometry = false;
    bool m_applyingState = false;
    QRectF m_userFrame; // the frame to go back to when a zoomed window is zoomed again
    QRegion m_dirty;
    int m_displayCount = 0;
    WindowDelegate *m_delegate = nullptr;
    QPointer<View> m_mouseTarget;
    Responder *m_firstResponder = nullptr;
    QPointer<QObject> m_firstResponderGuard;
    QPointer<Window> m_parentWindow;
    QPointer<Window> m_formerParent; // the window it was a child of last, while it is a child of none
    struct Child
    {
        QPointer<Window> window;
        OrderingMode place;
    };
    QList<Child> m_children;
    std::unique_ptr<WindowDrag> m_backgroundDrag;
    std::unique_ptr<DraggingDestinationRouter> m_dropRouter;
    std::unique_ptr<WindowShadow> m_ownShadow;
};

} // namespace platform
