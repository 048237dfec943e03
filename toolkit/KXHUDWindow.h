#pragma once

#include <ActionTarget.h>
#include <Font.h>
#include <Window.h>

#include "HUDTextView.h"

#include <QColor>
#include <QImage>

#include <memory>

namespace platform {
class Control;
class FieldEditor;
class View;
} // namespace platform

// What the close button of a HUD window asks of the window's delegate, when the delegate offers it.
class KXHUDWindowCloseTarget : public platform::ActionTarget
{
public:
    virtual void close(platform::Control *sender) = 0;
};

// The dark, translucent floating panel of the tag editors. It paints its whole look itself into one
// background picture of its frame's size (a black body with rounded bottom corners, an optional two-tone
// title bar with the title, a light outline and a resize grip), moves and resizes under the mouse
// without a title bar of the window system, and can carry a small close button.
class KXHUDWindow : public platform::Window
{
    Q_OBJECT

public:
    static constexpr double TitlebarHeight = 19.0;
    static constexpr double CornerRadius = 5.0;
    static constexpr double GripSize = 16.0;
    static constexpr int CloseWidgetTag = 257;

    explicit KXHUDWindow(const QRectF &contentRect, unsigned styleMask = BorderlessWindowMask);
    ~KXHUDWindow() override;

    // A frameless panel must still take keys.
    bool canBecomeKeyWindow() const override { return true; }

    // Adds the close button at the top-left corner; its target is the delegate as it is now.
    void addCloseWidget();

    QImage createHUDBackground() const;
    QImage createHUDBackgroundUsingFrame(const QRectF &frame) const;
    void windowDidResize();

    // Rebuilds the background for the new frame first, so the window never shows a picture of the wrong size.
    using platform::Window::setFrame;
    void setFrame(const QRectF &frame, bool display, bool animate) override;
    QString title() const { return windowTitle(); }
    void setTitle(const QString &title);

    bool displayTitle() const { return m_displayTitle; }
    void setDisplayTitle(bool flag);
    bool draggable() const { return m_draggable; }
    void setDraggable(bool flag);
    // The colours show at the next rebuild of the background (resize, frame, title or flag change).
    QColor windowColor() const { return m_windowColor; }
    void setWindowColor(const QColor &color) { m_windowColor = color; }
    QColor titlebarDarkColor() const { return m_titlebarDarkColor; }
    void setTitlebarDarkColor(const QColor &color) { m_titlebarDarkColor = color; }
    QColor titlebarLightColor() const { return m_titlebarLightColor; }
    void setTitlebarLightColor(const QColor &color) { m_titlebarLightColor = color; }
    QColor outlineColor() const { return m_outlineColor; }
    void setOutlineColor(const QColor &color) { m_outlineColor = color; }
    platform::Font hudFont() const { return m_hudFont; }

    // The editor for a text control of the window. A token field gets the window's editor in white text. Else,
    // without `create`, the window's own white-on-grey editor as it stands (none before it was made); with
    // it, that editor, made on first demand for a text field, its inset fixed by the field's class then.
    platform::FieldEditor *fieldEditor(bool create, platform::View *object);
    // Ends the editing of a text field in the window's own editor and empties it.
    void endEditingFor(platform::View *object);
    const HUDTextView *hudTextView() const { return m_fieldEditor.get(); }
    // Called by the HUD text controls as they begin editing in a window, so that a HUD window styles its
    // editor for them.
    static void prepareFieldEditorFor(platform::View *control);

    // The mouse moves the window, or resizes it from the grip's corner.
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;

private:
    void commonInit();
    void resizeTo(const platform::Event &event);
    void moveTo();

    bool m_displayTitle = true;
    bool m_draggable = true;
    QColor m_windowColor;
    QColor m_titlebarDarkColor;
    QColor m_titlebarLightColor;
    QColor m_outlineColor;
    QPointF m_initialLoc;
    QPointF m_initialLocOnScreen;
    QPointF m_currentLoc;
    QRectF m_initialFrame;
    QRectF m_screenFrame;
    QRectF m_windowFrame;
    bool m_shouldRedoInitials = true;
    bool m_shouldDrag = true;
    double m_windowMinY = 0.0;
    platform::Font m_hudFont;
    std::unique_ptr<HUDTextView> m_fieldEditor;
};
