/*
 * Gives the UI tests a known screen and small views to build hierarchies from. The fixture sets
 * the screen geometry before a test body runs and clears it afterwards, so a derived fixture calls
 * its SetUp first. The views let a test choose the y axis, find painted colours in a grabbed
 * image, or compare received events as strings.
 */
#pragma once

#include "Screen.h"
#include "View.h"
#include <platform/ui/Event.h>

#include <QKeyEvent>
#include <QPainter>

#include <gtest/gtest.h>

// A desktop of one 1000 x 800 screen, so screen coordinates are known exactly.
class UiTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::Screen::setQtScreenGeometriesForTesting({QRect(0, 0, 1000, 800)}); }
    void TearDown() override { platform::Screen::setQtScreenGeometriesForTesting({}); }
};

class FlippedView : public platform::View
{
public:
    using View::View;
    bool isFlipped() const override { return true; }
};

// A view that fills itself with one colour and a marker square at its origin corner.
class ColourView : public platform::View
{
public:
    ColourView(const QRectF &frame, QColor colour, bool flipped = false)
        : View(frame)
        , m_colour(colour)
        , m_flipped(flipped)
    { }
    bool isFlipped() const override { return m_flipped; }
    QColor marker = Qt::black;

protected:
    void drawRect(const QRectF &) override
    {
        currentPainter()->fillRect(bounds(), m_colour);
        // Painted after the fill, which would cover it. The corner is the one with the smallest x
        // and y: bottom-left on screen when unflipped, top-left when flipped.
        currentPainter()->fillRect(QRectF(bounds().topLeft(), QSizeF(4, 4)), marker);
    }

private:
    QColor m_colour;
    bool m_flipped;
};

// Records the mouse and key events that reach it.
class RecordingView : public platform::View
{
public:
    using View::View;
    QStringList log;
    bool acceptsFirst = false;
    bool acceptsFirstResponder() const override { return acceptsFirst; }
    void mouseDown(const platform::Event &e) override { record("down", e); }
    void mouseDragged(const platform::Event &e) override { record("drag", e); }
    void mouseUp(const platform::Event &e) override { record("up", e); }
    void mouseEntered(const platform::Event &e) override
    {
        log << QStringLiteral("enter %1").arg(e.userData().toString());
    }
    void mouseExited(const platform::Event &e) override
    {
        log << QStringLiteral("exit %1").arg(e.userData().toString());
    }
    void keyDown(const platform::Event &e) override { log << QStringLiteral("key %1").arg(e.keyCode()); }

private:
    void record(const char *what, const platform::Event &e)
    {
        // Null stands for the window, so the log holds the view's own coordinates: window point
        // (15, 20) in a view at (10, 10) becomes 5,10.
        const QPointF p = convertPointFromView(e.locationInWindow(), nullptr);
        log << QStringLiteral("%1 %2,%3").arg(QLatin1String(what)).arg(p.x()).arg(p.y());
    }
};
