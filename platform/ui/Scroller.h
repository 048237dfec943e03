#pragma once

#include "View.h"

#include <functional>

namespace platform {

// A scroll bar with the platform's parts: two arrows, the slot (the track) with the knob in it and the
// two pages beside the knob. Its value runs from 0 (the top or the left) to 1, the knob's proportion
// is the share of the document that is visible. A scroller is vertical unless it is wider than tall.
//
// The layout of the parts lives here, for drawing and hit testing alike; subclasses draw the parts
// (drawRect) and may replace the tracking steps. Coordinates are flipped: y grows downward, so the
// top arrow is the decrement arrow.
class Scroller : public View
{
    Q_OBJECT

public:
    enum Part {
        NoPart = 0,
        DecrementPage = 1,
        Knob = 2,
        IncrementPage = 3,
        DecrementLine = 4,
        IncrementLine = 5,
        KnobSlot = 6,
    };
    // Which parts the scroller's length leaves room for.
    enum UsableParts { NoScrollerParts = 0, OnlyScrollerArrows = 1, AllScrollerParts = 2 };
    // Where the arrows sit: together at the far end, one at each end, or none.
    enum ArrowsPosition { ArrowsTogether = 0, ArrowsApart = 1, ArrowsNone = 2 };

    static constexpr double DefaultWidth = 15.0;
    static constexpr double MinimumKnobLength = 18.0;

    explicit Scroller(const QRectF &frame = QRectF());

    bool isVertical() const { return frame().height() >= frame().width(); }
    bool isFlipped() const override { return true; }

    double doubleValue() const { return m_value; }
    void setDoubleValue(double value);
    double knobProportion() const { return m_proportion; }
    void setKnobProportion(double proportion);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    ArrowsPosition arrowsPosition() const { return m_arrows; }
    virtual void setArrowsPosition(ArrowsPosition position);
    // The lengths of the two arrows along the scroller (their artwork decides them).
    void setArrowLengths(double decrement, double increment);
    double lineStep() const { return m_lineStep; }
    void setLineStep(double step) { m_lineStep = step; }

    UsableParts usableParts() const;
    // The part's rectangle in the scroller's coordinates; empty when the part is not usable.
    QRectF rectForPart(Part part) const;
    // The part under a point of the scroller's coordinates.
    Part testPart(const QPointF &point) const;
    // The part under the mouse while a button is held on it, else NoPart.
    Part hitPart() const { return m_hitPart; }

    // Told after every change the user makes, with the part that made it.
    void setAction(std::function<void(Scroller *)> action) { m_action = std::move(action); }

    void mouseDown(const Event &event) override;
    void mouseDragged(const Event &event) override;
    void mouseUp(const Event &event) override;

protected:
    // The knob follows the mouse from this press until the release (see endTrackingKnob).
    virtual void trackKnob(const Event &event);
    // Called when the mouse is released after trackKnob.
    virtual void endTrackingKnob();
    // One step of an arrow or a page click.
    virtual void trackScrollButtons(const Event &event);

    // The standard look: a grey slot, a darker knob, arrows as triangles.
    void drawRect(const QRectF &dirtyRect) override;

private:
    struct Axis
    {
        double length, slotStart, slotEnd;
    };
    Axis axis() const;
    double along(const QPointF &point) const;
    QRectF spanRect(double start, double end) const;
    void changeValue(double value);
    void redrawIfKnobMoved(const QRectF &knobBefore);

    double m_value = 0.0;
    double m_proportion = 0.0;
    bool m_enabled = true;
    ArrowsPosition m_arrows = ArrowsTogether;
    double m_decrementLength = 14.0;
    double m_incrementLength = 14.0;
    double m_lineStep = 0.05;
    Part m_hitPart = NoPart;
    bool m_trackingKnob = false;
    double m_grabOffset = 0.0;
    std::function<void(Scroller *)> m_action;
};

} // namespace platform
