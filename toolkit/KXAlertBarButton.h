#pragma once

#include "View.h"

#include <functional>

// A push button of an alert bar: a rounded translucent body with a centred title. A click that is
// released over the button sends its action.
class KXAlertBarButton : public platform::View
{
    Q_OBJECT

public:
    explicit KXAlertBarButton(const QRectF &frame = QRectF());

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    bool isHighlighted() const { return m_highlighted; }

    // Fits the button to its title: the title's width plus the bezel's margins, and the bezel's height.
    void sizeToFit();
    // The action, as a click would send it.
    void performClick();

    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    bool containsEvent(const platform::Event &event) const;
    void setHighlighted(bool on);

    QString m_title;
    std::function<void()> m_action;
    bool m_highlighted = false;
};
