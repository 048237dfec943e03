#pragma once

#include <View.h>
#include <Window.h>

#include <QPointer>

// A thin dark grey divider line of the main window: hidden until shown, and transparent to the mouse.
class KXRulerView : public platform::View
{
    Q_OBJECT

public:
    explicit KXRulerView(const QRectF &frame = QRectF());

    // Starts hidden once the window that holds it is built.
    void awakeFromNib();

    platform::Window *mainWindow() const { return m_mainWindow; }
    void setMainWindow(platform::Window *window) { m_mainWindow = window; }

    bool isFlipped() const override { return true; }
    // Clicks go to the views beneath.
    View *hitTest(const QPointF &point) override;

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    QPointer<platform::Window> m_mainWindow;
};
