#pragma once

#include <MapPinGatherer.h>
#include <Photo.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class PhotoMapView;
class QLabel;
namespace platform {
class Window;
} // namespace platform

// View > Map: a window of its own with the world's outlines and a pin for each photo of the library whose
// picture names a position. A click on a pin or a count selects those photos in the photo grid. Escape and
// File > Close Window put it away. Everything is drawn from the program's own tables: nothing is fetched.
class MapWindow : public QObject
{
    Q_OBJECT

public:
    static constexpr double Width = 760, Height = 460;

    // `select` selects the photos in the photo grid (bringing it to the front).
    using Select = std::function<void(const QList<PhotoPtr> &)>;
    MapWindow(platform::Window *mainWindow, Select select);
    ~MapWindow() override;

    platform::Window *window() const { return m_window.get(); }
    PhotoMapView *mapView() const { return m_map; }
    // In front with the keyboard, the pins read from the library again.
    void orderFront();
    void orderOut();
    bool isVisible() const;

    // Whether the photos' positions are still being read.
    bool gathering() const { return m_gatherer.busy() || m_gathering; }

private:
    void readPins();
    void showStatus();

    std::unique_ptr<platform::Window> m_window;
    QPointer<platform::Window> m_mainWindow;
    Select m_select;
    PhotoMapView *m_map = nullptr;
    QLabel *m_status = nullptr;
    bool m_placed = false;
    // The positions are read on a thread of their own and the pins drawn as they come.
    MapPinGatherer m_gatherer;
    bool m_gathering = false;
    qsizetype m_count = 0;
};
