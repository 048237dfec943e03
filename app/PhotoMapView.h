#pragma once

#include "LandPainter.h"

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QWidget>

class CountryOutlines;

// A map of the world drawn from the countries' outlines (no tiles, no network), with the photos' positions as
// pins. Pins that crowd on the screen gather into one with their count. The wheel and the keys + and - zoom, a
// drag and the arrow keys pan, Home shows the whole world; a click on a pin tells which photos it stands for.
class PhotoMapView : public QWidget
{
    Q_OBJECT

public:
    struct Pin
    {
        double latitude;
        double longitude;
        double photoId;
    };

    explicit PhotoMapView(const CountryOutlines &outlines, QWidget *parent = nullptr);

    void setPins(QList<Pin> pins);
    // More pins, as their positions come in.
    void addPins(const QList<Pin> &pins);
    // Pins closer than this on the screen gather into one.
    static constexpr double CrowdDistance = 28;
    static constexpr double MaxScale = 20000; // pixels per degree

    // The gathered pins as drawn now: where each stands on the screen and the photos it holds.
    struct Cluster
    {
        QPointF at;
        QList<double> photoIds;
    };
    const QList<Cluster> &clusters() const;
    // Shows the whole world again.
    void showWorld();
    // The screen point of a position, and back.
    QPointF pointFor(double latitude, double longitude) const;
    // Whether the land shown is the one drawn for the view as it is now (it is drawn on a thread of its own).
    bool landDrawn() const;

signals:
    // A pin (or a count) was clicked.
    void pinClicked(const QList<double> &photoIds);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void zoomBy(double factor, const QPointF &around);
    void panBy(const QPointF &pixels);
    void keepInWorld();
    double worldScale() const;
    void gatherPins();
    void gatherNow() const;

    QList<Pin> m_pins;
    mutable QList<Cluster> m_clusters;
    LandView currentView() const;
    void landDrawnFor(const LandView &view, const QImage &image);

    LandPainter *m_landPainter = nullptr;
    // The last land drawn and the view it was drawn for; the view asked for last.
    LandView m_landView;
    LandView m_requestedView;
    QImage m_landImage;
    mutable bool m_clustersDue = false;
    // The position at the middle of the view (degrees) and the pixels per degree.
    double m_centreLatitude = 0;
    double m_centreLongitude = 0;
    double m_scale = 0;
    QPointF m_pressedAt;
    QPointF m_lastDragAt;
    bool m_dragging = false;
    bool m_pressed = false;
};
