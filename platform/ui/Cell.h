#pragma once

#include "Font.h"
#include "Image.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariant>

namespace platform {

class View;

// Cell states: a button's off, on and mixed look.
enum CellState { MixedState = -1, OffState = 0, OnState = 1 };

enum class TextAlignment { Left, Right, Center, Justified, Natural };

// Event masks for sendActionOn: which parts of a click send the action. A continuous cell also sends
// it on drags (and, for buttons held down, periodically; we send on drags only).
enum EventMask : unsigned {
    LeftMouseDownMask = 1u << 1,
    LeftMouseUpMask = 1u << 2,
    LeftMouseDraggedMask = 1u << 6,
    PeriodicMask = 1u << 16,
};

// What a control shows and how it reacts, apart from the view that hosts it. A control owns one cell
// and draws, tracks and keeps its value through it; subclasses change the look by overriding the
// drawing functions and the behaviour by overriding the tracking steps.
//
// Tracking is a state machine, not a loop: the control calls startTrackingAt on the press,
// continueTracking on every drag while the cell wants to go on, and stopTracking on the release.
class Cell
{
public:
    enum Type { NullCellType, TextCellType, ImageCellType };

    Cell();
    explicit Cell(const QString &text);
    explicit Cell(const Image &image);
    virtual ~Cell();
    Cell(const Cell &) = delete;
    Cell &operator=(const Cell &) = delete;

    Type type() const { return m_type; }
    View *controlView() const { return m_controlView; }
    void setControlView(View *view);

    // --- Value. The object value is the cell's value; the other forms convert it.
    QVariant objectValue() const { return m_value; }
    virtual void setObjectValue(const QVariant &value);
    QString stringValue() const;
    void setStringValue(const QString &text);
    int intValue() const;
    void setIntValue(int value);
    qint64 integerValue() const;
    void setIntegerValue(qint64 value);
    double doubleValue() const;
    void setDoubleValue(double value);
    float floatValue() const { return float(doubleValue()); }
    void setFloatValue(float value) { setDoubleValue(value); }

    // --- State (buttons, check boxes and menu-like cells)
    int state() const { return m_state; }
    virtual void setState(int state);
    bool allowsMixedState() const { return m_allowsMixedState; }
    void setAllowsMixedState(bool allows);
    // Two states toggle; with mixed allowed the order is on, off, mixed, on...
    virtual int nextState() const;
    void setNextState() { setState(nextState()); }

    // --- Look and flags
    virtual QString title() const { return stringValue(); }
    virtual void setTitle(const QString &title) { setStringValue(title); }
    Image image() const { return m_image; }
    virtual void setImage(const Image &image);
    Font font() const { return m_font; }
    void setFont(const Font &font);
    TextAlignment alignment() const { return m_alignment; }
    void setAlignment(TextAlignment alignment);
    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    bool isSelectable() const { return m_selectable || m_editable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }
    bool isBordered() const { return m_bordered; }
    void setBordered(bool bordered);
    bool isBezeled() const { return m_bezeled; }
    void setBezeled(bool bezeled);
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool continuous) { m_continuous = continuous; }
    // Sets the events that send the action, answers the old mask.
    unsigned sendActionOn(unsigned mask);
    unsigned sendActionOnMask() const { return m_sendActionOn; }

    // --- Geometry
    virtual QSizeF cellSize() const;
    virtual QRectF drawingRectForBounds(const QRectF &bounds) const;
    virtual QRectF titleRectForBounds(const QRectF &bounds) const;
    virtual QRectF imageRectForBounds(const QRectF &bounds) const;

    // --- Drawing, in the control view's coordinates, into the current graphics context
    virtual void drawWithFrame(const QRectF &frame, View *controlView);
    virtual void drawInteriorWithFrame(const QRectF &frame, View *controlView);
    virtual void highlight(bool flag, const QRectF &frame, View *controlView);

    // --- Tracking. Each answers whether tracking goes on; stopTracking ends it.
    virtual bool startTrackingAt(const QPointF &point, View *controlView);
    virtual bool continueTracking(const QPointF &lastPoint, const QPointF &currentPoint, View *controlView);
    virtual void stopTracking(const QPointF &lastPoint, const QPointF &stopPoint, View *controlView, bool mouseIsUp);

protected:
    // Asks the control view to draw the cell again.
    void updateControlView();
    // The text attributes of the cell's font and alignment, in the enabled or disabled colour.
    QColor textColor() const;

private:
    Type m_type = NullCellType;
    QPointer<View> m_controlView;
    QVariant m_value;
    int m_state = OffState;
    bool m_allowsMixedState = false;
    Image m_image;
    Font m_font;
    TextAlignment m_alignment = TextAlignment::Natural;
    bool m_enabled = true;
    bool m_highlighted = false;
    bool m_editable = false;
    bool m_selectable = false;
    bool m_bordered = false;
    bool m_bezeled = false;
    bool m_continuous = false;
    unsigned m_sendActionOn = LeftMouseUpMask;
};

// Draws one line of text in a rectangle of a view, upright, aligned by the cell's alignment and
// centred vertically. Text from outside stays plain text.
void drawCellText(const QString &text, const Font &font, const QColor &colour, TextAlignment alignment,
                  const QRectF &rect);

} // namespace platform
