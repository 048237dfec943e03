#pragma once

#include "Window.h"

#include <QMetaObject>
#include <QPointer>

class KXViewShadowView;

// A borderless, transparent, click-through child window that keeps a shadow strip glued under a view
// (horizontal) or to its right (vertical), following the view's frame; the view's window carries it
// along when it moves, and closing that window hides it.
class KXViewShadow : public platform::Window
{
    Q_OBJECT

public:
    KXViewShadow(bool horizontalShadow, platform::View *parentView, const QImage &shadowImage);
    KXViewShadow(bool horizontalShadow, platform::View *parentView, float shadowWidthOrHeight, float offset, bool flip);
    ~KXViewShadow() override;

    bool shown() const { return m_shown; }
    bool horizontalShadow() const { return m_horizontalShadow; }
    platform::View *parentView() const { return m_parentView; }
    KXViewShadowView *shadowView() const;

    void show();
    void hide();
    void updatePositionAndSize();

private:
    explicit KXViewShadow(const QRectF &contentRect);
    void useShadowView(KXViewShadowView *view);

    QPointer<platform::View> m_parentView;
    QPointer<platform::Window> m_observedWindow;
    bool m_shown = false;
    bool m_horizontalShadow = true;
    QMetaObject::Connection m_frameConnection;
    QMetaObject::Connection m_closeConnection;
};
