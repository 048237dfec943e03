#pragma once

#include <QImage>
#include <QObject>
#include <QPainterPath>
#include <QRectF>
#include <QSize>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// A view of the map the land is drawn for: where the middle is (degrees), the pixels per degree, the size and the
// screen's pixel ratio.
struct LandView
{
    double latitude = 0, longitude = 0, scale = 0;
    QSize size;
    qreal ratio = 0;
    bool operator==(const LandView &) const = default;
};

// Draws the countries' outlines for a view into an image on a thread of its own, so that the window stays
// responsive while the land is drawn. Requests that come while a drawing is under way are coalesced: only the
// latest is drawn next. Each image is handed to `drawn` on the main thread.
class LandPainter : public QObject
{
    Q_OBJECT

public:
    // `land` is in degrees, north up (y is the negated latitude).
    LandPainter(QPainterPath land, std::function<void(const LandView &, const QImage &)> drawn,
                QObject *parent = nullptr);
    // Waits for the drawing under way (if any) to end; its image is not handed over.
    ~LandPainter() override;

    void request(const LandView &view);
    // The sea and the land for a view, on a transparent ground.
    static QImage draw(const QPainterPath &land, const QRectF &landBounds, const LandView &view);

private:
    void run();

    // Read only by the drawing thread once made.
    const QPainterPath m_land;
    QRectF m_landBounds;
    std::function<void(const LandView &, const QImage &)> m_drawn;
    std::mutex m_mutex;
    std::optional<LandView> m_pending;
    bool m_busy = false;
    bool m_quit = false;
    std::thread m_thread;
};
