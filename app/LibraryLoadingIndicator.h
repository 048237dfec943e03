#pragma once

#include <View.h>

#include <QTimer>

// The bar under "Loading Library ...": an indeterminate bar whose light band runs from left to right while
// it is started, so the user sees the program at work without a count it cannot know yet.
class LibraryLoadingIndicator : public platform::View
{
    Q_OBJECT

public:
    explicit LibraryLoadingIndicator(const QRectF &frame);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_timer.isActive(); }
    bool isFlipped() const override { return true; }

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    QTimer m_timer;
    int m_phase = 0; // steps of the band, 0 to StepsPerRun - 1
};
