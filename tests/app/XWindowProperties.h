#pragma once

// What the program told the window manager about its windows, read from the X server as the window manager
// reads it: the states it asks for (full screen, left out of the task bar) and whether a window manager runs.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstdlib>

namespace e2e {

class XWindowProperties
{
public:
    explicit XWindowProperties(const QString &display)
        : m_connection(xcb_connect(display.toLocal8Bit().constData(), &m_screenNumber))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < m_screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (screens.rem)
            m_root = screens.data->root;
    }
    ~XWindowProperties() { xcb_disconnect(m_connection); }
    XWindowProperties(const XWindowProperties &) = delete;
    XWindowProperties &operator=(const XWindowProperties &) = delete;

    quint32 root() const { return m_root; }

    // Whether a window manager has said that it runs (the root's "_NET_SUPPORTING_WM_CHECK").
    bool windowManagerRuns() const { return !values(m_root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).isEmpty(); }

    // The names in a property that lists atoms, such as the window's "_NET_WM_STATE" or "_NET_WM_WINDOW_TYPE".
    QStringList atomNames(quint32 window, const char *property) const
    {
        QStringList names;
        for (const quint32 atom : values(window, property, XCB_ATOM_ATOM)) {
            xcb_get_atom_name_reply_t *reply
                = xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr);
            if (!reply)
                continue;
            names << QString::fromLatin1(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
            std::free(reply);
        }
        return names;
    }

    // Where the window's own area is on the screen (without a window manager's frame around it); empty when the
    // window has gone.
    QRect geometry(quint32 window) const
    {
        xcb_get_geometry_reply_t *size
            = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        if (!size)
            return {};
        const QSize extent(size->width, size->height);
        std::free(size);
        xcb_translate_coordinates_reply_t *place = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
        if (!place)
            return {};
        const QRect rect(QPoint(place->dst_x, place->dst_y), extent);
        std::free(place);
        return rect;
    }

    // Where the window is on the screen with the window manager's frame around it (the window itself where none
    // frames it); empty when the window has gone.
    QRect frameGeometry(quint32 window) const
    {
        for (int depth = 0; depth < 8; ++depth) {
            xcb_query_tree_reply_t *tree
                = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
            if (!tree)
                return {};
            const quint32 parent = tree->parent;
            std::free(tree);
            if (parent == m_root || parent == XCB_WINDOW_NONE)
                break;
            window = parent;
        }
        return geometry(window);
    }

    // The least size the window asks the window manager for (its WM_NORMAL_HINTS); empty when it asks for none.
    QSize leastSize(quint32 window) const
    {
        // The hints: flags, x, y, width, height, min width, min height, ...; flag 16 marks the least size.
        const QList<quint32> hints = values(window, "WM_NORMAL_HINTS", atom("WM_SIZE_HINTS"));
        if (hints.size() < 7 || !(hints[0] & 16))
            return {};
        return QSize(int(hints[5]), int(hints[6]));
    }

    // Whether the window is left out of every window manager's hands (override-redirect): no task bar lists it.
    bool bypassesWindowManager(quint32 window) const
    {
        xcb_get_window_attributes_reply_t *attributes
            = xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool bypasses = attributes && attributes->override_redirect;
        std::free(attributes);
        return bypasses;
    }

    // The windows the window manager manages (the root's "_NET_CLIENT_LIST"), which its task bar draws from.
    QList<quint32> managedWindows() const { return values(m_root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW); }

    // The part of the screen the desktop leaves to windows (the root's "_NET_WORKAREA", without the window
    // manager's panels); the whole screen when no window manager says.
    QRect workArea() const
    {
        const QList<quint32> area = values(m_root, "_NET_WORKAREA", XCB_ATOM_CARDINAL);
        if (area.size() >= 4)
            return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
        return geometry(m_root);
    }

    // The window manager's frame around the window, as it says (its "_NET_FRAME_EXTENTS": left, right, top, bottom);
    // no margins where none says.
    QMargins frameExtents(quint32 window) const
    {
        const QList<quint32> extents = values(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
        if (extents.size() < 4)
            return {};
        return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
    }

    // The process that says it owns the window ("_NET_WM_PID"); 0 when it says nothing.
    quint32 processOf(quint32 window) const { return values(window, "_NET_WM_PID", XCB_ATOM_CARDINAL).value(0); }

    // Whether a compositor blends the screen's windows (it owns the screen's "_NET_WM_CM_S0" selection).
    bool compositorRuns() const
    {
        const xcb_atom_t selection = atom("_NET_WM_CM_S" + QByteArray::number(m_screenNumber));
        xcb_get_selection_owner_reply_t *owner = selection == XCB_ATOM_NONE
            ? nullptr
            : xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr);
        const bool runs = owner && owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
        return runs;
    }

    // What the whole screen shows now, read straight from the server: fast enough to catch a picture that stays a
    // few hundredths of a second. A null image when it could not be read (a depth other than 24 or 32 bits).
    QImage screen() const
    {
        const QRect area = geometry(m_root);
        if (area.isEmpty())
            return {};
        xcb_get_image_reply_t *reply
            = xcb_get_image_reply(m_connection,
                                  xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0,
                                                uint16_t(area.width()), uint16_t(area.height()), ~0u),
                                  nullptr);
        if (!reply)
            return {};
        QImage picture;
        const int length = xcb_get_image_data_length(reply);
        if ((reply->depth == 24 || reply->depth == 32) && length >= area.width() * area.height() * 4)
            picture = QImage(xcb_get_image_data(reply), area.width(), area.height(), length / area.height(),
                             QImage::Format_RGB32)
                          .copy();
        std::free(reply);
        return picture;
    }

    // A window given as xdotool prints it (a decimal number).
    static quint32 window(const QString &id) { return id.toUInt(); }

private:
    xcb_atom_t atom(const QByteArray &name) const { return atom(name.constData()); }
    xcb_atom_t atom(const char *name) const
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 1, uint16_t(qstrlen(name)), name), nullptr);
        xcb_atom_t found = XCB_ATOM_NONE;
        if (reply)
            found = reply->atom;
        std::free(reply);
        return found;
    }

    // The 32-bit values of a property of the type.
    QList<quint32> values(quint32 window, const char *property, xcb_atom_t type) const
    {
        QList<quint32> list;
        const xcb_atom_t name = atom(property);
        if (!window || name == XCB_ATOM_NONE)
            return list;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 1024), nullptr);
        if (!reply)
            return list;
        if (reply->format == 32) {
            const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply));
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
                list << data[i];
        }
        std::free(reply);
        return list;
    }

    int m_screenNumber = 0;
    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
};

} // namespace e2e
