#pragma once

#include <ObserverToken.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class SpeedDialView;
namespace platform {
class TextField;
class Window;
} // namespace platform

// The speed-dial setup window: nine numbered squares, one per digit key, each taking a tag dragged from the tag
// grid, so that the digit names the selected faces with it. A line under the squares names the slots whose tag
// has left the library; those squares show their number again, free to take another tag.
class SpeedDialWindow : public QObject
{
    Q_OBJECT

public:
    static constexpr double Width = 400, Height = 450;

    // The dial belongs to the main window: it stays above it while it is open.
    explicit SpeedDialWindow(platform::Window *mainWindow = nullptr);
    ~SpeedDialWindow() override;

    platform::Window *window() const { return m_window.get(); }
    SpeedDialView *speedDialView() const { return m_dial; }
    // The window in front (centred the first time) / out of sight.
    void orderFront();
    void orderOut();

    // The line about slots whose tag is gone, empty when every slot is free or holds a tag of the library.
    static QString missingTagsMessage();
    // Reads the slots again and redraws.
    void refresh();

private:
    std::unique_ptr<platform::Window> m_window;
    QPointer<platform::Window> m_mainWindow;
    SpeedDialView *m_dial = nullptr;
    platform::TextField *m_missing = nullptr;
    bool m_placed = false;
    platform::ObserverToken m_slotsObservation;
};
