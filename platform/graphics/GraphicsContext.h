#pragma once

#include "Shadow.h"

#include <QColor>
#include <QGradientStops>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class Image;
struct TextAttributes;

// The platform's compositing operations. "Copy" replaces the destination with the source,
// "SourceOver" lays the source over it.
enum class CompositingOperation {
    Clear,
    Copy,
    SourceOver,
    SourceIn,
    SourceOut,
    SourceAtop,
    DestinationOver,
    DestinationIn,
    DestinationOut,
    DestinationAtop,
    Xor,
    PlusDarker,
    PlusLighter
};

enum class ImageInterpolation { Default, None, Low, High };

// A drawing destination with the platform's drawing rules, on top of QPainter:
// - user space has y growing upward from the bottom-left corner unless the context is flipped;
// - images are drawn upright in an unflipped context and do not follow the context's flip, unless the
//   image itself is flipped (see drawImage);
// - text is always drawn upright;
// - shadows have their offset and blur in device space (y up), whatever the current transformation;
// - the fraction of a drawing is the opacity applied to the source.
// The graphics state (transformation, clip, colours, pattern, shadow, compositing) is kept on a stack
// with saveState/restoreState. Every thread has its own current context and its own stack of saved
// contexts (saveGraphicsState/restoreGraphicsState), so workers draw off-screen independently.
class GraphicsContext
{
public:
    // Draws into an image, which must stay alive while the context exists. The image's size in
    // pixels is the context's size in points.
    explicit GraphicsContext(QImage *target, bool flipped = false);
    // Draws into an image that the context keeps (for example one over a bitmap's memory).
    GraphicsContext(QImage &&target, bool flipped);
    // Draws with a painter owned by someone else (a widget's paint event). `height` is the height of
    // the painter's user space in points, used by the y-up base transformation.
    GraphicsContext(QPainter *painter, qreal height, bool flipped);
    ~GraphicsContext();

    GraphicsContext(const GraphicsContext &) = delete;
    GraphicsContext &operator=(const GraphicsContext &) = delete;

    // The calling thread's current context (nullptr when none) and the thread's context stack.
    static GraphicsContext *currentContext();
    static void setCurrentContext(GraphicsContext *context);
    // Saves the current context's graphics state and remembers which context is current; restoring
    // makes that context current again and restores its state.
    static void saveGraphicsState();
    static void restoreGraphicsState();

    void saveState();
    void restoreState();

    bool isFlipped() const { return m_flipped; }
    qreal height() const { return m_height; }
    QPainter &painter() { return *m_painter; }

    // The current transformation in user space (without the device's base flip).
    QTransform ctm() const;
    void setCTM(const QTransform &transform);
    // Concatenates a transformation: it applies to points before the current one.
    void concat(const QTransform &transform);
    void translate(qreal dx, qreal dy);
    void rotate(qreal degrees);
    void scale(qreal sx, qreal sy);

    // Graphics state.
    void setCompositingOperation(CompositingOperation operation);
    CompositingOperation compositingOperation() const { return state().operation; }
    void setAlpha(qreal alpha);
    qreal alpha() const { return state().alpha; }
    void setFillColor(const QColor &color);
    void setStrokeColor(const QColor &color);
    void setColor(const QColor &color); // fill and stroke, as a colour's "set"
    QColor fillColor() const { return state().fillColor; }
    // A pattern colour: fills tile the image, starting at the pattern phase in user space.
    void setFillPattern(const Image &tile);
    void setPatternPhase(const QPointF &phase);
    void setShadow(const Shadow &shadow);
    void clearShadow();
    std::optional<Shadow> shadow() const { return state().shadow; }
    void setImageInterpolation(ImageInterpolation interpolation);
    void setShouldAntialias(bool antialias);
    void setLineWidth(qreal width);

    // Clipping intersects the current clip.
    void clipToRect(const QRectF &rect);
    void clipToPath(const QPainterPath &path);

    // Drawing. Operations without an explicit compositing operation use the state's.
    void fillRect(const QRectF &rect);
    void fillRect(const QRectF &rect, CompositingOperation operation);
    void fillPath(const QPainterPath &path);
    void strokePath(const QPainterPath &path);
    void strokePath(const QPainterPath &path, qreal width);
    // A frame of the given width along the rectangle's edges: inside for positive widths, outside
    // for negative ones.
    void frameRect(const QRectF &rect, qreal width);
    // A linear gradient filling the rectangle (or path). The angle is measured counter-clockwise from
    // the x axis as seen on the screen: -90 runs from the top edge to the bottom edge in flipped and
    // unflipped contexts alike.
    void drawLinearGradient(const QRectF &rect, const QGradientStops &stops, qreal angleDegrees);
    void drawLinearGradient(const QPainterPath &path, const QGradientStops &stops, qreal angleDegrees);
    // Pixels into a destination rectangle in user space. `sourcePixels` is in the pixels' own
    // coordinates (row 0 at the top; an empty rectangle means all of them). An image that is not
    // flipped has its top row at the destination's maximum y (upright in an unflipped context,
    // upside down in a flipped one); a flipped image has its top row at the minimum y.
    void drawImage(const QImage &pixels, bool imageFlipped, const QRectF &destination, const QRectF &sourcePixels,
                   CompositingOperation operation, qreal fraction);
    // One line of text in a rectangle, upright, starting at the rectangle's top edge.
    void drawText(const QString &text, const TextAttributes &attributes, const QRectF &rect);

    // Runs a drawing of the caller's own on the painter, with the current transformation, clip,
    // compositing, alpha and shadow applied. `userBounds` bounds what is drawn (for the shadow).
    void drawCustom(const QRectF &userBounds, const std::function<void(QPainter &)> &draw);

private:
    struct State
    {
        CompositingOperation operation = CompositingOperation::SourceOver;
        qreal alpha = 1.0;
        QColor fillColor = Qt::black;
        QColor strokeColor = Qt::black;
        QBrush pattern;
        bool hasPattern = false;
        QPointF patternPhase;
        std::optional<Shadow> shadow;
        qreal lineWidth = 1.0;
    };

    void initialise();
    State &state() { return m_states.back(); }
    const State &state() const { return m_states.back(); }
    QBrush fillBrush() const;
    QTransform baseTransform() const;
    QPointF gradientDirection(qreal angleDegrees) const;
    // How a drawing treats the painter: the context's own drawings put back what they change, so they
    // run without a painter save; a caller's drawing may leave anything changed.
    enum class PainterUse { Restores, MayChange };
    template<class Draw>
    void paint(const QRectF &userBounds, CompositingOperation operation, qreal fraction, PainterUse use,
               const Draw &draw);
    template<class Draw>
    void paintWithShadow(const QRectF &userBounds, CompositingOperation operation, qreal fraction, const Draw &draw);
    // Fills the band between two rectangles as whole device pixels when the transformation keeps
    // rectangles on the pixel grid; answers false when it cannot.
    bool fillBandOnPixelGrid(const QRectF &outer, const QRectF &inner);

    std::unique_ptr<QPainter> m_ownedPainter;
    QPainter *m_painter = nullptr;
    QImage m_ownedImage;
    QTransform m_initialTransform;
    qreal m_height = 0.0;
    bool m_flipped = false;
    std::vector<State> m_states;
};

// Maps a compositing operation to Qt's composition mode.
QPainter::CompositionMode compositionMode(CompositingOperation operation);

// The platform's integral rectangle: the origin taken down to whole points and the far edges up.
QRectF integralRect(const QRectF &rect);

} // namespace platform
