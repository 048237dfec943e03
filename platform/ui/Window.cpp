#include "Window.h"

#include "Application.h"
#include "DraggingDestinationRouter.h"
#include "Event.h"
#include "Geometry.h"
#include "NotificationCenter.h"
#include "Screen.h"
#include "Sheet.h"
#include "View.h"
#include "WindowDrag.h"
#include "WindowShadow.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>

#include <xcb/xcb.h>

namespace platform {

namespace {

xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Adds states to the _NET_WM_STATE of an X window that is not mapped yet; nothing on other platforms.
void addWindowManagerStates(WId window, std::initializer_list<const char *> names)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window)
        return;
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    QList<xcb_atom_t> states;
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, xcb_window_t(window), state, XCB_ATOM_ATOM, 0, 1024),
            nullptr)) {
        if (reply->format == 32) {
            const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            states = QList<xcb_atom_t>(atoms, atoms + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    for (const char *name : names)
        if (const xcb_atom_t atom = internAtom(connection, name); atom != XCB_ATOM_NONE && !states.contains(atom))
            states.append(atom);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window), state, XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.constData());
}

// Asks the window manager to add two states to a mapped X window, the way a window manager is asked for a window
// it manages already; nothing on other platforms.
void requestWindowManagerStates(WId window, const char *first, const char *second)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window)
        return;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return;
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = internAtom(connection, "_NET_WM_STATE");
    message.data.data32[0] = 1; // add
    message.data.data32[1] = internAtom(connection, first);
    message.data.data32[2] = internAtom(connection, second);
    message.data.data32[3] = 1; // asked by an application
    xcb_send_event(connection, 0, screens.data->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

// Asks the window manager to keep a mapped X window in the layer of ordinary windows or in the one above them, through
// the older layer hint. Some window managers (icewm) make the "above" state a window was mapped with its layer for
// good, and take it back only when asked for another layer this way; the others leave the hint to the state, which Qt
// asks for. Nothing on other platforms.
void requestWindowManagerLayer(WId window, bool onTop)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window)
        return;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (!screens.rem)
        return;
    constexpr uint32_t normalLayer = 4, onTopLayer = 6;
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = internAtom(connection, "_WIN_LAYER");
    message.data.data32[0] = onTop ? onTopLayer : normalLayer;
    xcb_send_event(connection, 0, screens.data->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

// The X window that holds `window` among the root window's children: the window manager's frame around it, or
// the window itself where no window manager runs.
xcb_window_t topLevelAncestor(xcb_connection_t *connection, xcb_window_t window)
{
    for (int depth = 0; depth < 8; ++depth) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!tree)
            break;
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE)
            break;
        window = parent;
    }
    return window;
}

// Whether the X window shows on the screen now (mapped, and its ancestors too).
bool viewable(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t *attributes
        = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool shows = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return shows;
}

// Whether the window system's keyboard is with one of the program's windows now. Qt learns of a loss a moment late, so
// the X server is asked.
bool programHasKeyboard(xcb_connection_t *connection)
{
    xcb_get_input_focus_reply_t *focus
        = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t focused = focus ? focus->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(focus);
    if (focused == XCB_WINDOW_NONE || focused == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.cbegin(), windows.cend(), [focused](const QWindow *window) {
        return window->handle() && xcb_window_t(window->winId()) == focused;
    });
}

// Some window managers (icewm, xfwm4) refuse the program's request to activate one of its windows that opens just
// after the user typed into another (a guide step that a key brings), and some (openbox, icewm) one that is asked for
// while they are giving the keyboard to another window of the program (the user comes back to the program). While the
// program has the keyboard it hands it on between its own windows itself, once the window shows, as long as the window
// still takes the key window's keys. The keyboard of another program the user went to meanwhile is never taken.
void focusOnceShown(QPointer<Window> window, int attemptsLeft)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window || !window->isVisible() || window->isActiveWindow() || !QGuiApplication::focusWindow()
        || !window->takesKeysOf(Application::shared().keyWindow()) || attemptsLeft <= 0)
        return;
    // A dialog opened over the window meanwhile has the keys: they are not taken back from it.
    if (const QWidget *modal = QApplication::activeModalWidget(); modal && modal != window && modal->isVisible())
        return;
    const QWindow *handle = window->windowHandle();
    if (handle && viewable(connection, xcb_window_t(handle->winId()))) {
        if (!programHasKeyboard(connection))
            return;
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(handle->winId()), XCB_CURRENT_TIME);
        xcb_flush(connection);
        return;
    }
    QTimer::singleShot(25, window, [window, attemptsLeft] { focusOnceShown(window, attemptsLeft - 1); });
}

void post(const char *name, Window *window)
{
    NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(name), window);
}

} // namespace

Window::Window(const QRectF &contentRect, unsigned styleMask)
    : QWidget(nullptr, Qt::Window)
    , m_styleMask(styleMask)
    , m_frame(contentRect)
    , m_dropRouter(std::make_unique<DraggingDestinationRouter>(this))
{
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    applyFlags();
    auto *content = new View(QRectF(QPointF(0, 0), contentRect.size()));
    content->setAutoresizingMask(View::ViewWidthSizable | View::ViewHeightSizable);
    setContentView(content);
    applyQtGeometry();
    updateOwnShadow();
}

Window::~Window()
{
    Application::shared().windowGoesAway(this);
    if (m_parentWindow)
        m_parentWindow->removeChildWindow(this);
    for (const Child &child : std::as_const(m_children)) {
        if (child.window)
            child.window->m_parentWindow = nullptr;
    }
}

Window *Window::forWidget(const QWidget *widget)
{
    return widget ? qobject_cast<Window *>(widget->window()) : nullptr;
}

void Window::setContentView(View *view)
{
    if (!view || view == m_contentView)
        return;
    View *old = m_contentView;
    view->removeFromSuperview();
    view->setParent(this);
    m_contentView = view;
    view->setFrame(QRectF(QPointF(0, 0), m_frame.size()));
    view->applyQtGeometry();
    if (!view->isHidden())
        view->QWidget::setVisible(true);
    view->viewDidMoveToWindow();
    delete old;
}

// --- Geometry

void Window::applyQtGeometry()
{
    const QRect qt = geometry::toPixels(Screen::toQtGlobal(m_frame));
    if (geometry() == qt)
        return;
    m_applyingGeometry = true;
    QWidget::setGeometry(qt);
    m_applyingGeometry = false;
}

void Window::setFrame(const QRectF &frame, bool display)
{
    applyFrame(frame, display);
}

void Window::setFrame(const QRectF &frame, bool display, bool)
{
    setFrame(frame, display);
}

void Window::setMinSize(const QSizeF &size)
{
    m_minSize = size;
    if (m_frame.width() < size.width() || m_frame.height() < size.height())
        applyFrame(m_frame, false);
    // Qt puts the least size into the window's size hints (WM_NORMAL_HINTS on X), which the window manager keeps to.
    QWidget::setMinimumSize(QSize(int(std::ceil(std::max(size.width(), 0.0))),
                                  int(std::ceil(std::max(size.height(), 0.0)))));
}

void Window::applyFrame(const QRectF &frame, bool display)
{
    QRectF f = frame;
    f.setWidth(std::max(f.width(), m_minSize.width()));
    // A window raised to its least height keeps its top edge where it was asked for, as a titled window grows and
    // shrinks from its top-left corner: its title bar and menus stay in reach.
    if (f.height() < m_minSize.height())
        f = QRectF(f.x(), frame.y() + frame.height() - m_minSize.height(), f.width(), m_minSize.height());
    if (f == m_frame)
        return;
    const QRectF old = m_frame;
    m_frame = f;
    applyQtGeometry();
    if (old.size() != f.size() && m_contentView)
        m_contentView->setFrame(QRectF(QPointF(0, 0), f.size()));
    if (old.topLeft() != f.topLeft())
        moveChildren(f.topLeft() - old.topLeft());
    if (display)
        this->display();
    if (old.topLeft() != f.topLeft()) {
        if (m_delegate)
            m_delegate->windowDidMove(this);
        emit didMove(this);
        post("NSWindowDidMoveNotification", this);
    }
    if (old.size() != f.size()) {
        if (m_delegate)
            m_delegate->windowDidResize(this);
        emit didResize(this);
        post("NSWindowDidResizeNotification", this);
    }
}

void Window::setFrameOrigin(const QPointF &origin)
{
    if (origin != m_frame.topLeft())
        setFrame(QRectF(origin, m_frame.size()), false);
}

void Window::setContentSize(const QSizeF &size)
{
    // Grows and shrinks from the top-left corner, as the platform does for titled windows.
    const double top = m_frame.y() + m_frame.height();
    setFrame(QRectF(m_frame.x(), top - size.height(), size.width(), size.height()));
}

QRectF Window::liveFrame() const
{
    return Screen::fromQtGlobal(QRectF(geometry()));
}

QPointF Window::convertBaseToScreen(const QPointF &point) const
{
    return point + m_frame.topLeft();
}

QPointF Window::convertScreenToBase(const QPointF &point) const
{
    return point - m_frame.topLeft();
}

QPointF Window::mouseLocationOutsideOfEventStream() const
{
    return convertScreenToBase(Application::shared().mouseLocation());
}

bool Window::windowSystemState(Qt::WindowState state) const
{
    // The window handle learns a new state before the geometry that comes with it arrives.
    const QWindow *handle = windowHandle();
    return (handle ? handle->windowStates() : windowState()) & state;
}

void Window::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // A maximised or minimised window's geometry is the window manager's; zoom() and miniaturize() decide.
    if (m_applyingGeometry || m_applyingState || windowSystemState(Qt::WindowMaximized)
        || windowSystemState(Qt::WindowMinimized))
        return;
    // The window system moved us: the frame follows, and so do the child windows.
    const QRectF actual = Screen::fromQtGlobal(QRectF(geometry()));
    if (geometry::toPixels(Screen::toQtGlobal(m_frame)).topLeft() == geometry().topLeft())
        return;
    const QPointF delta = actual.topLeft() - m_frame.topLeft();
    m_frame.moveTopLeft(actual.topLeft());
    moveChildren(delta);
    if (m_delegate)
        m_delegate->windowDidMove(this);
    emit didMove(this);
    post("NSWindowDidMoveNotification", this);
}

void Window::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateShape();
    if (m_applyingGeometry || m_applyingState || windowSystemState(Qt::WindowMaximized)
        || windowSystemState(Qt::WindowMinimized))
        return;
    if (geometry::toPixels(Screen::toQtGlobal(m_frame)).size() == size())
        return;
    // A resize by the user: the delegate may change the size before the views are laid out.
    QSizeF proposed(size());
    if (m_delegate)
        proposed = m_delegate->windowWillResize(this, proposed);
    const QRectF actual = Screen::fromQtGlobal(QRectF(geometry()));
    const double top = actual.y() + actual.height();
    applyFrame(QRectF(actual.x(), top - proposed.height(), proposed.width(), proposed.height()), false);
    applyQtGeometry();
}

// --- Look

void Window::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    m_pattern = QImage();
    updateShape();
    update();
}

void Window::setBackgroundPattern(const QImage &tile)
{
    m_pattern = tile;
    updateShape();
    update();
}

void Window::setOpaque(bool opaque)
{
    m_opaque = opaque;
    setAttribute(Qt::WA_TranslucentBackground, !opaque);
    update();
}

void Window::sendToWindowSystem()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection())
        xcb_flush(x11->connection());
}

bool Window::windowSystemBlends()
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return QGuiApplication::platformName() != QLatin1String("xcb");
    // The compositor of the program's screen owns this selection while it runs.
    const xcb_atom_t selection = internAtom(connection, "_NET_WM_CM_S0");
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner
        = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool blends = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return blends;
}

void Window::stackRightBelow(QWidget *lower, QWidget *upper)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !lower || !upper || !lower->isWindow() || !upper->isWindow())
        return;
    const QWindow *below = lower->windowHandle();
    const QWindow *above = upper->windowHandle();
    if (!below || !above)
        return;
    const uint32_t values[] = {topLevelAncestor(connection, xcb_window_t(above->winId())), XCB_STACK_MODE_BELOW};
    xcb_configure_window(connection, xcb_window_t(below->winId()),
                         XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(connection);
}

void Window::setAlphaValue(double alpha)
{
    m_alpha = std::clamp(alpha, 0.0, 1.0);
    setWindowOpacity(m_alpha);
    if (m_ownShadow)
        m_ownShadow->setWindowOpacity(m_alpha);
}

void Window::setHasShadow(bool on)
{
    m_hasShadow = on;
    updateOwnShadow();
}

void Window::updateOwnShadow()
{
    const bool wanted = m_hasShadow && !(m_styleMask & TitledWindowMask);
    if (wanted && !m_ownShadow)
        m_ownShadow = std::make_unique<WindowShadow>(this);
    else if (!wanted)
        m_ownShadow.reset();
}

void Window::setIgnoresMouseEvents(bool ignores)
{
    if (ignores == m_ignoresMouse)
        return;
    m_ignoresMouse = ignores;
    applyFlags();
}

void Window::setLevel(int level)
{
    if (level == m_level)
        return;
    m_level = level;
    applyFlags();
}

void Window::setWindowKind(WindowKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    applyFlags();
}

void Window::setFullScreenState(bool on)
{
    const Qt::WindowStates states = on ? windowState() | Qt::WindowFullScreen : windowState() & ~Qt::WindowFullScreen;
    applyWindowState(states);
    applyFlags();
    applyWindowState(states);
}

void Window::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only documents get a task-bar entry. The others say so before they are mapped, which is when the window
    // manager reads it (Qt keeps the states it did not set itself when it adds its own). Qt makes the X window
    // anew as it maps it when the window's stacking flags changed since it was made, and the new one has none of
    // this: once it is mapped the window manager is asked again, as for a window it manages.
    if (!event->spontaneous() && m_kind != DocumentWindowKind) {
        addWindowManagerStates(windowHandle() ? windowHandle()->winId() : winId(),
                               {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
        QTimer::singleShot(0, this, [this] {
            if (QWidget::isVisible() && windowHandle() && m_kind != DocumentWindowKind)
                requestWindowManagerStates(windowHandle()->winId(), "_NET_WM_STATE_SKIP_TASKBAR",
                                           "_NET_WM_STATE_SKIP_PAGER");
        });
    }
}

void Window::setShapedByBackground(bool on)
{
    m_shapedByBackground = on;
    updateShape();
}

void Window::setShapedByContent(bool on)
{
    m_shapedByContent = on;
    updateShape();
}

void Window::updateShape()
{
    // Rendering a window that was resized before it was first shown delivers its pending resize, which
    // comes back here: the shape being made now is the one for that size already.
    if (m_updatingShape)
        return;
    const QScopedValueRollback updating(m_updatingShape, true);
    // Only a picture made for the window's present size says what its shape is.
    QImage picture;
    if (m_shapedByContent && !size().isEmpty()) {
        if (!mask().isEmpty())
            clearMask(); // drawn unclipped, so that the shape may grow as well as shrink
        picture = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    } else if (m_shapedByBackground && !m_pattern.isNull() && m_pattern.hasAlphaChannel()
               && m_pattern.size() == size()) {
        picture = m_pattern;
    }
    if (picture.isNull()) {
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    // Every pixel that shows anything stays, so soft edges keep their blend where a compositor is running.
    const QImage alpha = picture.convertToFormat(QImage::Format_ARGB32);
    QImage shape(alpha.size(), QImage::Format_MonoLSB);
    shape.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    shape.fill(0);
    for (int y = 0; y < alpha.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(alpha.constScanLine(y));
        for (int x = 0; x < alpha.width(); ++x) {
            if (qAlpha(line[x]) > 0)
                shape.setPixel(x, y, 1);
        }
    }
    setMask(QBitmap::fromImage(shape));
}

void Window::updateTransientParent()
{
    // A child window belongs to its parent for the window manager: it stays above it, goes with it and
    // gets no place of its own. One that lies behind its parent is not the window manager's to stack.
    if (!m_parentWindow || m_behindParent) {
        if (QWindow *handle = windowHandle())
            handle->setTransientParent(nullptr);
        return;
    }
    m_parentWindow->winId();
    winId();
    if (windowHandle() && m_parentWindow->windowHandle())
        windowHandle()->setTransientParent(m_parentWindow->windowHandle());
}

void Window::applyFlags()
{
    Qt::WindowFlags flags;
    switch (m_kind) {
    case DocumentWindowKind:
        flags = Qt::Window;
        break;
    case PanelWindowKind:
        // A panel that covers its screen is an ordinary window to the window manager: some give their full-screen
        // state to ordinary windows only.
        flags = (windowState() & Qt::WindowFullScreen) ? Qt::Window : Qt::Tool;
        break;
    case ToolTipWindowKind:
        flags = Qt::ToolTip;
        break;
    case DecorationWindowKind:
        flags = Qt::Tool | Qt::WindowDoesNotAcceptFocus;
        break;
    }
    setAttribute(Qt::WA_ShowWithoutActivating, m_kind != DocumentWindowKind);
    // Bubbles and decorations never carry the window manager's frame, whatever style they copy.
    if (!(m_styleMask & TitledWindowMask) || m_kind == ToolTipWindowKind || m_kind == DecorationWindowKind)
        flags |= Qt::FramelessWindowHint;
    if (m_ignoresMouse)
        flags |= Qt::WindowTransparentForInput;
    if (m_level > NormalWindowLevel)
        flags |= Qt::WindowStaysOnTopHint;
    // A layer that only shows something (a shadow, a darkening) is the program's to place and stack: window
    // managers keep a window they manage above the window it belongs to, whatever the program asked, and some
    // place it where they like and draw it black (xfwm4).
    if (m_behindParent || (m_kind == DecorationWindowKind && m_ignoresMouse))
        flags |= Qt::BypassWindowManagerHint;
    if (flags == windowFlags())
        return;
    const bool shown = QWidget::isVisible();
    // A shown window that only comes down to the normal level, or that has the keyboard, is told of its new level
    // where it is: mapped anew it would come up on top of the other programs' windows, and lose or take the keyboard
    // on the way.
    const bool onTop = flags & Qt::WindowStaysOnTopHint;
    if (shown && (flags ^ windowFlags()) == Qt::WindowStaysOnTopHint && (!onTop || isActiveWindow())
        && windowHandle()) {
        overrideWindowFlags(flags);
        windowHandle()->setFlags(flags);
        requestWindowManagerLayer(windowHandle()->winId(), onTop);
        if (onTop)
            raise();
        return;
    }
    setWindowFlags(flags);
    applyQtGeometry();
    if (m_parentWindow)
        updateTransientParent();
    if (shown)
        QWidget::show();
}

void Window::setBackdrop(const QImage &picture)
{
    m_backdrop = picture;
    update();
}

void Window::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (!m_backdrop.isNull()) {
        painter.drawImage(event->rect(), m_backdrop, event->rect());
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (!m_pattern.isNull()) {
        // Pattern colours are laid from the window's bottom-left corner upward.
        painter.setBrushOrigin(0, height());
        painter.fillRect(event->rect(), QBrush(m_pattern));
    } else if (m_backgroundColor.isValid()) {
        painter.fillRect(event->rect(), m_backgroundColor);
    } else {
        painter.fillRect(event->rect(), palette().window());
    }
}

// --- Ordering, key and main

void Window::orderFront()
{
    QWidget::show();
    restackChildren();
}

void Window::orderOut()
{
    const bool hadKeys = QWidget::isVisible() && isActiveWindow();
    for (const Child &child : std::as_const(m_children)) {
        if (child.window)
            child.window->orderOut();
    }
    QWidget::hide();
    Application::shared().windowGoesAway(this);
    // The keys go back to the window it belonged to, else to the main window (or to the sheet either carries): the
    // window system would give them to nobody where no window manager runs, and to whichever window it likes where
    // one does.
    if (!hadKeys)
        return;
    Window *next = m_parentWindow ? m_parentWindow.data() : m_formerParent.data();
    if (!next || !next->isVisible())
        next = Application::shared().mainWindow();
    if (next && next != this && next->isVisible())
        next->makeKeyWindow();
}

void Window::orderWindow(OrderingMode place, Window *relativeTo)
{
    if (place == Out) {
        orderOut();
        return;
    }
    orderFront();
    if (place == Below && relativeTo && relativeTo->isVisible())
        relativeTo->restackChildren();
}

void Window::restackChildren()
{
    if (m_children.isEmpty())
        return;
    for (const Child &child : std::as_const(m_children)) {
        if (child.window && child.place == Below && !child.window->m_behindParent)
            child.window->raise();
    }
    raise();
    stackBehindChildren();
    for (const Child &child : std::as_const(m_children)) {
        if (child.window && child.place == Above && child.window->isVisible())
            child.window->raise();
    }
}

void Window::stackBehindChildren()
{
    for (const Child &child : std::as_const(m_children)) {
        if (child.window && child.window->m_behindParent && child.window->QWidget::isVisible())
            stackRightBelow(child.window, this);
    }
}

void Window::makeKeyAndOrderFront()
{
    orderFront();
    makeKeyWindow();
    if (canBecomeMainWindow())
        makeMainWindow();
}

bool Window::isVisible() const
{
    return QWidget::isVisible();
}

bool Window::canBecomeKeyWindow() const
{
    return (m_styleMask & (TitledWindowMask | ResizableWindowMask)) != 0;
}

bool Window::canBecomeMainWindow() const
{
    return isVisible() && (m_styleMask & TitledWindowMask);
}

void Window::makeKeyWindow()
{
    // A window that carries a sheet hands the keyboard on to it: the sheet is what takes the keys meanwhile.
    if (Window *sheet = Sheet::attachedSheet(this); sheet && sheet->isVisible()) {
        sheet->makeKeyWindow();
        return;
    }
    if (!canBecomeKeyWindow())
        return;
    Application::shared().setKeyWindow(this);
    // A window that never takes the window system's keyboard gets its keys through another one.
    if (!(windowFlags() & Qt::WindowDoesNotAcceptFocus))
        takeWindowSystemKeyboard();
}

void Window::takeWindowSystemKeyboard()
{
    activateWindow();
    // Checked once the window manager has had its turn with the request.
    QTimer::singleShot(50, this, [window = QPointer<Window>(this)] { focusOnceShown(window, 200); });
}

bool Window::takesKeysOf(const Window *keyWindow) const
{
    return keyWindow == this;
}

void Window::makeMainWindow()
{
    if (canBecomeMainWindow())
        Application::shared().setMainWindow(this);
}

bool Window::isKeyWindow() const
{
    return Application::shared().keyWindow() == this;
}

bool Window::isMainWindow() const
{
    return Application::shared().mainWindow() == this;
}

// --- Child windows

void Window::addChildWindow(Window *child, OrderingMode place)
{
    if (!child || child == this)
        return;
    if (child->m_parentWindow && child->m_parentWindow != this)
        child->m_parentWindow->removeChildWindow(child);
    m_children.removeIf([](const Child &c) { return !c.window; });
    const OrderingMode side = place == Below ? Below : Above;
    auto it = std::find_if(m_children.begin(), m_children.end(), [child](const Child &c) { return c.window == child; });
    if (it != m_children.end())
        it->place = side;
    else
        m_children.append({child, side});
    child->m_parentWindow = this;
    if (child->m_behindParent != (side == Below)) {
        child->m_behindParent = side == Below;
        child->applyFlags();
    }
    child->updateTransientParent();
    if (isVisible()) {
        child->QWidget::show();
        restackChildren();
    }
}

void Window::removeChildWindow(Window *child)
{
    m_children.removeIf([child](const Child &c) { return c.window == child || !c.window; });
    if (child && child->m_parentWindow == this) {
        child->m_parentWindow = nullptr;
        child->m_formerParent = this;
        if (child->m_behindParent) {
            child->m_behindParent = false;
            child->applyFlags();
        }
        child->updateTransientParent();
    }
}

QList<Window *> Window::childWindows() const
{
    QList<Window *> result;
    for (const Child &child : m_children) {
        if (child.window)
            result.append(child.window);
    }
    return result;
}

void Window::moveChildren(const QPointF &delta)
{
    for (Window *child : childWindows())
        child->setFrameOrigin(child->frame().topLeft() + delta);
}

// --- Closing

void Window::performClose()
{
    if (m_delegate && !m_delegate->windowShouldClose(this))
        return;
    closeWindow();
}

void Window::closeWindow()
{
    if (m_delegate)
        m_delegate->windowWillClose(this);
    emit willClose(this);
    post("NSWindowWillCloseNotification", this);
    // A sheet closed without being ended is ended here: its parent would otherwise keep refusing every click.
    if (Sheet::sheetParent(this))
        Sheet::endSheet(this);
    if (m_parentWindow)
        m_parentWindow->removeChildWindow(this);
    orderOut();
}

void Window::closeEvent(QCloseEvent *event)
{
    // The window manager asks; the delegate and closeWindow() decide, and we hide instead of letting Qt
    // delete.
    event->ignore();
    performClose();
}

// --- Zooming and miniaturising

QRectF Window::standardFrame() const
{
    const QVector<Screen> screens = Screen::screens();
    const QPointF centre = m_frame.center();
    for (const Screen &screen : screens) {
        if (screen.frame().contains(centre))
            return screen.visibleFrame();
    }
    return Screen::mainScreen().visibleFrame();
}

bool Window::isZoomed() const
{
    const QRectF standard = standardFrame();
    // A minimum size larger than the screen still counts as filling it.
    return (m_styleMask & ResizableWindowMask) && !standard.isEmpty()
        && m_frame == QRectF(standard.topLeft(), standard.size().expandedTo(m_minSize));
}

void Window::zoom()
{
    if (!(m_styleMask & ResizableWindowMask))
        return;
    if (isZoomed()) {
        if (m_userFrame.isValid() && m_userFrame != m_frame)
            setFrame(m_userFrame, true);
        return;
    }
    const QRectF standard = standardFrame();
    if (standard.isEmpty())
        return;
    m_userFrame = m_frame;
    setFrame(standard, true);
}

void Window::miniaturize()
{
    if (isMiniaturized() || !isVisible())
        return;
    applyWindowState(windowState() | Qt::WindowMinimized);
    if (m_delegate)
        m_delegate->windowDidMiniaturize(this);
    post("NSWindowDidMiniaturizeNotification", this);
}

void Window::deminiaturize()
{
    if (isMiniaturized())
        applyWindowState(windowState() & ~Qt::WindowMinimized);
}

bool Window::isMiniaturized() const
{
    return windowState() & Qt::WindowMinimized;
}

// While the window changes its own state, and until the window system's answer to it has passed, the
// state changes and the geometry that come with them are the window's own.
void Window::applyWindowState(Qt::WindowStates states)
{
    const bool before = m_applyingState;
    m_applyingState = true;
    setWindowState(states);
    m_applyingState = before;
}

void Window::handKeysToSheet()
{
    // The window manager activated the window (a click on it, a closed window above it, Alt+Tab): the window of
    // its own that the program made key last keeps the keys (a popup over it), else a sheet or panel running on it
    // takes them, as when the program itself makes the window key.
    if (Window *key = Application::shared().keyWindow();
        key && key != this && key->isVisible() && childWindows().contains(key)) {
        key->makeKeyWindow();
        return;
    }
    if (Window *sheet = Sheet::attachedSheet(this); sheet && sheet->isVisible()) {
        sheet->makeKeyWindow();
        return;
    }
    // A dialog running modally on the window (a settings sheet) takes them too: the window itself takes no input
    // meanwhile, and the window manager may activate it after the dialog it has just shown.
    for (QWidget *panel : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (panel->isWindow() && panel->isVisible() && panel->windowModality() != Qt::NonModal) {
            panel->activateWindow();
            return;
        }
}

void Window::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // The window manager may have raised the window above its layer behind it. It raises a window shown over
        // its parent (a guide step over the main window) together with that parent, which may pass the parent's
        // layers on the way: those go back behind the parent.
        stackBehindChildren();
        if (m_parentWindow && !m_behindParent)
            m_parentWindow->stackBehindChildren();
        handKeysToSheet();
    }
    if (event->type() != QEvent::WindowStateChange || m_applyingState)
        return;
    // The window manager's maximise and minimise buttons: its state is taken back, and the window zooms
    // or miniaturises as its class says (which may be not at all).
    const Qt::WindowStates old = static_cast<QWindowStateChangeEvent *>(event)->oldState();
    const Qt::WindowStates now = windowState();
    const bool maximised = (now & Qt::WindowMaximized) && !(old & Qt::WindowMaximized);
    const bool minimised = (now & Qt::WindowMinimized) && !(old & Qt::WindowMinimized);
    if (!maximised && !minimised)
        return;
    applyWindowState(now & ~(maximised ? Qt::WindowMaximized : Qt::WindowMinimized));
    // The window system answers the state taken back with geometry of its own choosing; until that has
    // passed, the frame stays the window's, and then the window's frame is put back on the screen.
    m_applyingState = true;
    QTimer::singleShot(0, this, [this] {
        m_applyingState = false;
        applyQtGeometry();
    });
    applyQtGeometry();
    if (maximised)
        zoom();
    else
        miniaturize();
}

// --- Display

void Window::markDirty(const QRegion &qtRegion)
{
    m_dirty += qtRegion;
}

void Window::displayIfNeeded()
{
    if (m_dirty.isEmpty())
        return;
    const QRegion region = m_dirty;
    m_dirty = QRegion();
    if (QWidget::isVisible()) {
        repaint(region);
        ++m_displayCount;
    }
    if (m_contentView)
        m_contentView->clearDisplayMarks();
}

void Window::display()
{
    m_dirty = QRegion();
    if (QWidget::isVisible()) {
        repaint();
        ++m_displayCount;
    }
    if (m_contentView)
        m_contentView->clearDisplayMarks();
}

// --- Responders and events

Responder *Window::firstResponder() const
{
    if (m_firstResponderGuard.isNull() && dynamic_cast<QObject *>(m_firstResponder))
        return nullptr;
    return m_firstResponder;
}

bool Window::makeFirstResponder(Responder *responder)
{
    Responder *current = firstResponder();
    if (current == responder)
        return true;
    if (responder && !responder->acceptsFirstResponder())
        return false;
    if (current && !current->resignFirstResponder())
        return false;
    m_firstResponder = nullptr;
    m_firstResponderGuard = nullptr;
    if (responder && !responder->becomeFirstResponder())
        return false;
    m_firstResponder = responder;
    m_firstResponderGuard = dynamic_cast<QObject *>(responder);
    return true;
}

void Window::sendEvent(const Event &event)
{
    QScopedValueRollback<const Event *> delivering(Application::shared().m_currentEvent, &event);
    // A sheet keeps every click and key from its parent window.
    if (event.type() != Event::MouseEntered && event.type() != Event::MouseExited && Sheet::blocksInput(this))
        return;
    if (m_backgroundDrag && dragsWindow(event))
        return;
    switch (event.type()) {
    case Event::LeftMouseDown:
    case Event::RightMouseDown:
    case Event::OtherMouseDown: {
        View *target = m_contentView ? m_contentView->hitTest(event.locationInWindow()) : nullptr;
        if (event.type() == Event::LeftMouseDown && WindowDrag::startsOn(this, target)) {
            m_mouseTarget = nullptr;
            m_backgroundDrag = std::make_unique<WindowDrag>(this, convertBaseToScreen(event.locationInWindow()));
            return;
        }
        m_mouseTarget = target;
        if (!target)
            return;
        if (event.type() == Event::LeftMouseDown && target->acceptsFirstResponder())
            makeFirstResponder(target);
        if (event.type() == Event::LeftMouseDown)
            target->mouseDown(event);
        else if (event.type() == Event::RightMouseDown)
            target->rightMouseDown(event);
        return;
    }
    case Event::LeftMouseDragged:
    case Event::RightMouseDragged:
    case Event::OtherMouseDragged:
        mouseMovedTo(event.locationInWindow(), event);
        if (m_mouseTarget && event.type() == Event::LeftMouseDragged)
            m_mouseTarget->mouseDragged(event);
        return;
    case Event::LeftMouseUp:
    case Event::RightMouseUp:
    case Event::OtherMouseUp: {
        QPointer<View> target = m_mouseTarget;
        m_mouseTarget = nullptr;
        if (!target)
            return;
        if (event.type() == Event::LeftMouseUp)
            target->mouseUp(event);
        else if (event.type() == Event::RightMouseUp)
            target->rightMouseUp(event);
        return;
    }
    case Event::MouseMoved:
        mouseMovedTo(event.locationInWindow(), event);
        if (m_acceptsMouseMoved) {
            if (Responder *r = firstResponder())
                r->mouseMoved(event);
        }
        return;
    case Event::ScrollWheel:
        if (View *target = m_contentView ? m_contentView->hitTest(event.locationInWindow()) : nullptr)
            target->scrollWheel(event);
        return;
    case Event::KeyDown:
    case Event::KeyUp:
    case Event::FlagsChanged: {
        Responder *r = firstResponder();
        if (!r)
            r = this;
        if (event.type() == Event::KeyDown)
            r->keyDown(event);
        else if (event.type() == Event::KeyUp)
            r->keyUp(event);
        else
            r->flagsChanged(event);
        return;
    }
    case Event::MouseEntered:
    case Event::MouseExited:
        return;
    }
}

bool Window::dragsWindow(const Event &event)
{
    if (event.type() == Event::LeftMouseDragged) {
        m_backgroundDrag->moveTo(convertBaseToScreen(event.locationInWindow()));
        return true;
    }
    if (event.type() == Event::LeftMouseUp) {
        m_backgroundDrag.reset();
        return true;
    }
    return false;
}

void Window::mouseMovedTo(const QPointF &basePoint, const Event &)
{
    if (!m_contentView)
        return;
    QList<View *> views = m_contentView->findChildren<View *>();
    views.prepend(m_contentView);
    bool cursorSet = false;
    // Front-most views come last in the list; the front-most cursor rectangle wins.
    for (auto it = views.crbegin(); it != views.crend(); ++it) {
        View *view = *it;
        view->updateTracking(&basePoint, this);
        QCursor cursor;
        if (!cursorSet && !view->isHiddenOrHasHiddenAncestor()
            && view->cursorAtPoint(view->convertPointFromView(basePoint, nullptr), &cursor)) {
            setCursor(cursor);
            cursorSet = true;
        }
    }
    if (!cursorSet)
        unsetCursor();
}

void Window::mouseLeftWindow()
{
    if (!m_contentView)
        return;
    QList<View *> views = m_contentView->findChildren<View *>();
    views.prepend(m_contentView);
    for (View *view : views)
        view->updateTracking(nullptr, this);
}

void Window::keyPressEvent(QKeyEvent *event)
{
    sendEvent(Event::fromQtKeyEvent(*event, this));
}

void Window::keyReleaseEvent(QKeyEvent *event)
{
    sendEvent(Event::fromQtKeyEvent(*event, this));
}

void Window::dragEnterEvent(QDragEnterEvent *event)
{
    m_dropRouter->handleQtEvent(event);
}

void Window::dragMoveEvent(QDragMoveEvent *event)
{
    m_dropRouter->handleQtEvent(event);
}

void Window::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dropRouter->handleQtEvent(event);
}

void Window::dropEvent(QDropEvent *event)
{
    m_dropRouter->handleQtEvent(event);
}

} // namespace platform
