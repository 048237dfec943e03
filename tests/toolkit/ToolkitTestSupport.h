#pragma once

#include "AnimationPacing.h"
#include "ManualClock.h"
#include "Screen.h"
#include "View.h"
#include "Window.h"

#include <QCoreApplication>
#include <QPainter>

#include <gtest/gtest.h>

// Animations run on a manual clock: every pause between frames advances it instead of sleeping.
class AnimationTest : public ::testing::Test
{
protected:
    platform::ManualClock clock;
    platform::ManualClock::Installer installer {clock};
    QList<double> sleeps;

    void SetUp() override
    {
        platform::Screen::setQtScreenGeometriesForTesting({QRect(0, 0, 1000, 800)});
        platform::AnimationPacing::setSleeperForTesting([this](double s) {
            sleeps.append(s);
            clock.advance(s);
        });
    }
    void TearDown() override
    {
        platform::AnimationPacing::setSleeperForTesting(nullptr);
        platform::Screen::setQtScreenGeometriesForTesting({});
    }
};

// A view filled with one colour.
class SolidView : public platform::View
{
public:
    SolidView(const QRectF &frame, QColor colour, bool flipped = false)
        : View(frame)
        , m_colour(colour)
        , m_flipped(flipped)
    { }
    bool isFlipped() const override { return m_flipped; }
    QColor colour() const { return m_colour; }

protected:
    void drawRect(const QRectF &) override { currentPainter()->fillRect(bounds(), m_colour); }

private:
    QColor m_colour;
    bool m_flipped;
};

// Shows a window and lets the offscreen platform expose it, so synchronous drawing reaches it.
template<class W> void showAndExpose(W &window)
{
    window.orderFront();
    QCoreApplication::processEvents();
}

// Gives the window a content view of its own size and answers it.
inline platform::View *installContentView(platform::Window &window)
{
    auto *content = new platform::View(QRectF(QPointF(0, 0), window.frame().size()));
    window.setContentView(content);
    return content;
}
