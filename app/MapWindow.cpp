/*
 * Shows the library's photos as pins on a map in a window of its own, with a status line below.
 * Each orderFront() starts a new reading of the pins, which arrive in slices through a callback
 * that adds them to the map and updates the count. A click on a pin goes the other way: its photo
 * ids become photos and are handed to the select function. m_count and m_gathering carry the
 * progress from the callback to showStatus().
 */
#include "MapWindow.h"

#include "PhotoMapView.h"
#include "ScreenCentre.h"

#include <ObjectManager.h>
#include <PlaceTable.h>
#include <Sentence.h>
#include <Window.h>

#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

MapWindow::MapWindow(platform::Window *mainWindow, Select select)
    : m_window(std::make_unique<platform::Window>(QRectF(0, 0, Width, Height),
                                                  platform::Window::TitledWindowMask
                                                      | platform::Window::ClosableWindowMask
                                                      | platform::Window::ResizableWindowMask))
    , m_mainWindow(mainWindow)
    , m_select(std::move(select))
{
    m_window->setWindowTitle(tr("Map"));
    // The map and the label are made without a parent; adding them to the layout makes the content
    // view their owner.
    m_map = new PhotoMapView(PlaceTable::shared().outlines());
    m_status = new QLabel;
    m_status->setContentsMargins(8, 2, 8, 4);
    auto *layout = new QVBoxLayout(m_window->contentView());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch of 1 gives the map the spare height when the window is resized, while the label
    // keeps its own.
    layout->addWidget(m_map, 1);
    layout->addWidget(m_status);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_window.get());
    connect(escape, &QShortcut::activated, this, [this] { orderOut(); });
    connect(m_map, &PhotoMapView::pinClicked, this, [this](const QList<double> &ids) {
        if (m_select)
            m_select(ObjectManager::sharedManager().photosForIds(ids));
    });
}

MapWindow::~MapWindow() = default;

void MapWindow::readPins()
{
    QList<PhotoPtr> photos;
    const auto &library = ObjectManager::sharedManager().photos();
    photos.reserve(library.count());
    for (const PhotoPtr &photo : library)
        photos.append(photo);
    // The slices are added to what is there, so the old pins and count must go first, or a second
    // opening would count the photos twice.
    m_map->setPins({});
    m_count = 0;
    m_gathering = true;
    showStatus();
    m_gatherer.gather(std::move(photos), [this](const QList<MapPinGatherer::Position> &slice, bool last) {
        QList<PhotoMapView::Pin> pins;
        pins.reserve(slice.size());
        for (const MapPinGatherer::Position &position : slice)
            pins.append({position.latitude, position.longitude, position.photoId});
        // Slices of 200 and 50 pins give a count of 200, then 250; the last one also ends the
        // gathering, so showStatus() turns to the final text.
        m_count += pins.size();
        m_map->addPins(pins);
        m_gathering = !last;
        showStatus();
    });
}

void MapWindow::showStatus()
{
    const qsizetype count = m_count;
    // The early return keeps a failure to load the outlines out of the progress text; it appears
    // only before the final one.
    if (m_gathering) {
        m_status->setText(tr("Reading the photos' positions... %n so far.", nullptr, int(count)));
        return;
    }
    QString status = count == 0 ? tr("No photo names the place where it was taken.")
        : count == 1            ? tr("1 photo with a position. Click a pin to select its photos.")
                                : tr("%1 photos with a position. Click a pin to select its photos.").arg(count);
    // Without its table the map has no outlines: the pins still show where the photos were taken.
    if (const PlaceTable &table = PlaceTable::shared(); !table.isLoaded())
        status = tr("The world's outlines could not be read: %1.").arg(platform::Sentence::clause(table.loadError()))
            + u' ' + status;
    m_status->setText(status);
}

void MapWindow::orderFront()
{
    centreOnScreenOnce(*m_window, QSizeF(Width, Height), m_placed);
    readPins();
    // Above the main window, so that a click on a pin shows its photos selected in the grid behind it.
    if (m_mainWindow && m_window->parentWindow() != m_mainWindow)
        m_mainWindow->addChildWindow(m_window.get(), platform::Window::Above);
    m_window->orderFront();
    m_window->activateWindow();
    m_map->setFocus();
}

void MapWindow::orderOut()
{
    m_window->orderOut();
}

bool MapWindow::isVisible() const
{
    return m_window->isVisible();
}
