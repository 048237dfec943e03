#pragma once

#include <View.h>

#include <QTimer>

// The bar under "Loading Library ...": a light band runs from left to right while it is started, so the user
// sees the program at work, over the part of the track that the load has done, once the load can tell it.
class LibraryLoadingIndicator : public platform::View
{
    Q_OBJECT

public:
    explicit LibraryLoadingIndicator(const QRectF &frame);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_timer.isActive(); }
    bool isFlipped() const override { return true; }
    // How much of the work is done, 0 to 1; negative while nobody can tell (the track stays empty).
    void setFraction(double fraction);
    double fraction() const { return m_fraction; }

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    QTimer m_timer;
    int m_phase = 0; // steps of the band, 0 to StepsPerRun - 1
    double m_fraction = -1.0;
};
