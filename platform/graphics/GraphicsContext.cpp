#include "GraphicsContext.h"

#include "AttributedString.h"
#include "Image.h"
#include "ShadowRenderer.h"

#include <QPaintDevice>

#include <cmath>

namespace platform {

namespace {

thread_local GraphicsContext *t_current = nullptr;
thread_local std::vector<GraphicsContext *> t_savedContexts;

} // namespace

QPainter::CompositionMode compositionMode(CompositingOperation operation)
{
    switch (operation) {
    case CompositingOperation::Clear:
        return QPainter::CompositionMode_Clear;
    case CompositingOperation::Copy:
        return QPainter::CompositionMode_Source;
    case CompositingOperation::SourceOver:
        return QPainter::CompositionMode_SourceOver;
    case CompositingOperation::SourceIn:
        return QPainter::CompositionMode_SourceIn;
    case CompositingOperation::SourceOut:
        return QPainter::CompositionMode_SourceOut;
    case CompositingOperation::SourceAtop:
        return QPainter::CompositionMode_SourceAtop;
    case CompositingOperation::DestinationOver:
        return QPainter::CompositionMode_DestinationOver;
    case CompositingOperation::DestinationIn:
        return QPainter::CompositionMode_DestinationIn;
    case CompositingOperation::DestinationOut:
        return QPainter::CompositionMode_DestinationOut;
    case CompositingOperation::DestinationAtop:
        return QPainter::CompositionMode_DestinationAtop;
    case CompositingOperation::Xor:
        return QPainter::CompositionMode_Xor;
    case CompositingOperation::PlusDarker:
        return QPainter::CompositionMode_Multiply;
    case CompositingOperation::PlusLighter:
        return QPainter::CompositionMode_Plus;
    }
    return QPainter::CompositionMode_SourceOver;
}

QRectF integralRect(const QRectF &rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return QRectF();
    const qreal left = std::floor(rect.left());
    const qreal top = std::floor(rect.top());
    return QRectF(left, top, std::ceil(rect.right()) - left, std::ceil(rect.bottom()) - top);
}

GraphicsContext::GraphicsContext(QImage *target, bool flipped)
    : m_ownedPainter(std::make_unique<QPainter>(target))
    , m_painter(m_ownedPainter.get())
    , m_height(target->height())
    , m_flipped(flipped)
{
    initialise();
}

GraphicsContext::GraphicsContext(QImage &&target, bool flipped)
    : m_ownedImage(std::move(target))
    , m_height(m_ownedImage.height())
    , m_flipped(flipped)
{
    m_ownedPainter = std::make_unique<QPainter>(&m_ownedImage);
    m_painter = m_ownedPainter.get();
    initialise();
}

GraphicsContext::GraphicsContext(QPainter *painter, qreal height, bool flipped)
    : m_painter(painter)
    , m_height(height)
    , m_flipped(flipped)
{
    m_painter->save();
    initialise();
}

GraphicsContext::~GraphicsContext()
{
    if (t_current == this)
        t_current = nullptr;
    if (m_ownedPainter)
        m_ownedPainter->end();
    else
        m_painter->restore();
}

void GraphicsContext::initialise()
{
    m_initialTransform = m_painter->worldTransform();
    m_painter->setWorldTransform(baseTransform() * m_initialTransform);
    m_painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    m_states.emplace_back();
}

QTransform GraphicsContext::baseTransform() const
{
    return m_flipped ? QTransform() : QTransform(1, 0, 0, -1, 0, m_height);
}

GraphicsContext *GraphicsContext::currentContext()
{
    return t_current;
}

void GraphicsContext::setCurrentContext(GraphicsContext *context)
{
    t_current = context;
}

void GraphicsContext::saveGraphicsState()
{
    t_savedContexts.push_back(t_current);
    if (t_current)
        t_current->saveState();
}

void GraphicsContext::restoreGraphicsState()
{
    Q_ASSERT_X(!t_savedContexts.empty(), "GraphicsContext", "restoreGraphicsState without a matching save");
    if (t_savedContexts.empty())
        return;
    t_current = t_savedContexts.back();
    t_savedContexts.pop_back();
    if (t_current)
        t_current->restoreState();
}

void GraphicsContext::saveState()
{
    m_painter->save();
    m_states.push_back(m_states.back());
}

void GraphicsContext::restoreState()
{
    Q_ASSERT_X(m_states.size() > 1, "GraphicsContext", "restoreState without a matching save");
    if (m_states.size() <= 1)
        return;
    m_states.pop_back();
    m_painter->restore();
}

QTransform GraphicsContext::ctm() const
{
    return m_painter->worldTransform() * (baseTransform() * m_initialTransform).inverted();
}

void GraphicsContext::setCTM(const QTransform &transform)
{
    m_painter->setWorldTransform(transform * baseTransform() * m_initialTransform);
}

void GraphicsContext::concat(const QTransform &transform)
{
    m_painter->setWorldTransform(transform, true);
}

void GraphicsContext::translate(qreal dx, qreal dy)
{
    concat(QTransform::fromTranslate(dx, dy));
}

void GraphicsContext::rotate(qreal degrees)
{
    QTransform t;
    t.rotate(degrees);
    concat(t);
}

void GraphicsContext::scale(qreal sx, qreal sy)
{
    concat(QTransform::fromScale(sx, sy));
}

void GraphicsContext::setCompositingOperation(CompositingOperation operation)
{
    state().operation = operation;
}

void GraphicsContext::setAlpha(qreal alpha)
{
    state().alpha = std::clamp(alpha, 0.0, 1.0);
}

void GraphicsContext::setFillColor(const QColor &color)
{
    state().fillColor = color;
    state().hasPattern = false;
}

void GraphicsContext::setStrokeColor(const QColor &color)
{
    state().strokeColor = color;
}

void GraphicsContext::setColor(const QColor &color)
{
    setFillColor(color);
    setStrokeColor(color);
}

void GraphicsContext::setFillPattern(const Image &tile)
{
    const QImage pixels = tile.toQImage();
    if (pixels.isNull())
        return;
    QImage scaled = pixels;
    const QSize points = tile.size().toSize();
    if (!points.isEmpty() && points != pixels.size())
        scaled = pixels.scaled(points, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A pattern tile is drawn upright; in y-up user space its rows run the other way.
    if (!tile.isFlipped())
        scaled = scaled.mirrored(false, true);
    state().pattern = QBrush(scaled);
    state().hasPattern = true;
}

void GraphicsContext::setPatternPhase(const QPointF &phase)
{
    state().patternPhase = phase;
}

void GraphicsContext::setShadow(const Shadow &shadow)
{
    state().shadow = shadow;
}

void GraphicsContext::clearShadow()
{
    state().shadow.reset();
}

void GraphicsContext::setImageInterpolation(ImageInterpolation interpolation)
{
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform,
                             interpolation != ImageInterpolation::None && interpolation != ImageInterpolation::Low);
}

void GraphicsContext::setShouldAntialias(bool antialias)
{
    m_painter->setRenderHint(QPainter::Antialiasing, antialias);
}

void GraphicsContext::setLineWidth(qreal width)
{
    state().lineWidth = width;
}

void GraphicsContext::clipToRect(const QRectF &rect)
{
    m_painter->setClipRect(rect, m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void GraphicsContext::clipToPath(const QPainterPath &path)
{
    m_painter->setClipPath(path, m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

QBrush GraphicsContext::fillBrush() const
{
    if (!state().hasPattern)
        return QBrush(state().fillColor);
    QBrush brush = state().pattern;
    brush.setTransform(QTransform::fromTranslate(state().patternPhase.x(), state().patternPhase.y()));
    return brush;
}

template<class Draw>
void GraphicsContext::paint(const QRectF &userBounds, CompositingOperation operation, qreal fraction, PainterUse use,
                            const Draw &draw)
{
    if (state().shadow) {
        paintWithShadow(userBounds, operation, fraction, draw);
        return;
    }
    QPainter &p = *m_painter;
    const QPainter::CompositionMode mode = compositionMode(operation);
    const qreal opacity = std::clamp(fraction, 0.0, 1.0) * state().alpha;
    if (use == PainterUse::MayChange) {
        p.save();
        p.setCompositionMode(mode);
        p.setOpacity(opacity);
        draw(p);
        p.restore();
        return;
    }
    // A painter save and restore costs more than most of what the grids draw: set and put back the
    // two settings that differ.
    const QPainter::CompositionMode previousMode = p.compositionMode();
    const qreal previousOpacity = p.opacity();
    if (mode != previousMode)
        p.setCompositionMode(mode);
    if (opacity != previousOpacity)
        p.setOpacity(opacity);
    draw(p);
    if (mode != previousMode)
        p.setCompositionMode(previousMode);
    if (opacity != previousOpacity)
        p.setOpacity(previousOpacity);
}

template<class Draw>
void GraphicsContext::paintWithShadow(const QRectF &userBounds, CompositingOperation operation, qreal fraction,
                                      const Draw &draw)
{
    QPainter &p = *m_painter;
    p.save();
    p.setCompositionMode(compositionMode(operation));
    p.setOpacity(std::clamp(fraction, 0.0, 1.0) * state().alpha);
    // The shape is drawn into a layer in device space; its alpha, blurred and tinted, is laid
    // underneath at the shadow's offset (y up, so the device offset's y is negated).
    const Shadow shadow = *state().shadow;
    const QTransform full = p.worldTransform();
    QRect layerRect = full.mapRect(userBounds).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (const QPaintDevice *device = p.device()) {
        const qreal reach
            = std::abs(shadow.offset.width()) + std::abs(shadow.offset.height()) + 3 * shadow.blurRadius + 2;
        const QRect deviceRect(0, 0, device->width(), device->height());
        layerRect &= deviceRect.adjusted(-reach, -reach, reach, reach);
    }
    if (layerRect.isEmpty()) {
        p.restore();
        return;
    }
    QImage layer(layerRect.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHints(p.renderHints());
        lp.setWorldTransform(full * QTransform::fromTranslate(-layerRect.x(), -layerRect.y()));
        draw(lp);
    }
    int margin = 0;
    const QImage shadowImage = renderShadow(layer, shadow.color, shadow.blurRadius, &margin);
    p.resetTransform();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(
        QPointF(layerRect.x() - margin + shadow.offset.width(), layerRect.y() - margin - shadow.offset.height()),
        shadowImage);
    p.setCompositionMode(compositionMode(operation));
    p.drawImage(layerRect.topLeft(), layer);
    p.restore();
}

void GraphicsContext::drawCustom(const QRectF &userBounds, const std::function<void(QPainter &)> &draw)
{
    paint(userBounds, state().operation, 1.0, PainterUse::MayChange, draw);
}

void GraphicsContext::fillRect(const QRectF &rect)
{
    fillRect(rect, state().operation);
}

void GraphicsContext::fillRect(const QRectF &rect, CompositingOperation operation)
{
    const QBrush brush = fillBrush();
    paint(rect, operation, 1.0, PainterUse::Restores, [&](QPainter &p) { p.fillRect(rect, brush); });
}

void GraphicsContext::fillPath(const QPainterPath &path)
{
    const QBrush brush = fillBrush();
    paint(path.boundingRect(), state().operation, 1.0, PainterUse::Restores,
          [&](QPainter &p) { p.fillPath(path, brush); });
}

void GraphicsContext::strokePath(const QPainterPath &path)
{
    strokePath(path, state().lineWidth);
}

void GraphicsContext::strokePath(const QPainterPath &path, qreal width)
{
    QPen pen(state().strokeColor, width);
    pen.setJoinStyle(Qt::MiterJoin);
    const QRectF bounds = path.boundingRect().adjusted(-width, -width, width, width);
    paint(bounds, state().operation, 1.0, PainterUse::Restores, [&](QPainter &p) { p.strokePath(path, pen); });
}

void GraphicsContext::frameRect(const QRectF &rect, qreal width)
{
    const QRectF inner = width >= 0 ? rect.adjusted(width, width, -width, -width) : rect;
    const QRectF outer = width >= 0 ? rect : rect.adjusted(width, width, -width, -width);
    if (fillBandOnPixelGrid(outer, inner))
        return;
    QPainterPath band;
    band.setFillRule(Qt::OddEvenFill);
    band.addRect(outer);
    if (inner.width() > 0 && inner.height() > 0)
        band.addRect(inner);
    const QBrush brush = fillBrush();
    paint(outer, state().operation, 1.0, PainterUse::Restores, [&](QPainter &p) {
        const bool antialiased = p.testRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillPath(band, brush);
        p.setRenderHint(QPainter::Antialiasing, antialiased);
    });
}

namespace {

bool onPixelGrid(const QRectF &rect)
{
    auto whole = [](qreal v) { return std::abs(v - std::round(v)) < 1e-6; };
    return whole(rect.left()) && whole(rect.top()) && whole(rect.right()) && whole(rect.bottom());
}

} // namespace

bool GraphicsContext::fillBandOnPixelGrid(const QRectF &outer, const QRectF &inner)
{
    // The band without anti-aliasing covers exactly the pixels whose centres lie in the outer rectangle
    // and not in the inner one. When both rectangles land on whole device pixels under a transformation
    // that only moves and mirrors, that is up to four plain rectangles, which fill far faster than the
    // band as a path. Shadows and patterns take the general way.
    const QTransform t = m_painter->deviceTransform();
    if (state().shadow || state().hasPattern || t.type() > QTransform::TxScale || std::abs(t.m11()) != 1.0
        || std::abs(t.m22()) != 1.0 || outer.width() <= 0 || outer.height() <= 0)
        return false;
    const bool hollow = inner.width() > 0 && inner.height() > 0;
    if (!onPixelGrid(t.mapRect(outer)) || (hollow && !onPixelGrid(t.mapRect(inner))))
        return false;
    QRectF pieces[4];
    int count = 0;
    if (!hollow || !outer.intersects(inner)) {
        pieces[count++] = outer;
    } else {
        const QRectF middle = inner.intersected(outer);
        pieces[count++] = QRectF(outer.left(), outer.top(), outer.width(), middle.top() - outer.top());
        pieces[count++] = QRectF(outer.left(), middle.bottom(), outer.width(), outer.bottom() - middle.bottom());
        pieces[count++] = QRectF(outer.left(), middle.top(), middle.left() - outer.left(), middle.height());
        pieces[count++] = QRectF(middle.right(), middle.top(), outer.right() - middle.right(), middle.height());
    }
    const QColor colour = state().fillColor;
    paint(outer, state().operation, 1.0, PainterUse::Restores, [&](QPainter &p) {
        const bool antialiased = p.testRenderHint(QPainter::Antialiasing);
        if (antialiased)
            p.setRenderHint(QPainter::Antialiasing, false);
        for (int i = 0; i < count; ++i)
            if (pieces[i].width() > 0 && pieces[i].height() > 0)
                p.fillRect(pieces[i], colour);
        if (antialiased)
            p.setRenderHint(QPainter::Antialiasing, true);
    });
    return true;
}

QPointF GraphicsContext::gradientDirection(qreal angleDegrees) const
{
    const qreal radians = angleDegrees * M_PI / 180.0;
    const QPointF screen(std::cos(radians), std::sin(radians));
    // The angle is meant as seen on the screen; a flipped user space has y running down.
    return m_flipped ? QPointF(screen.x(), -screen.y()) : screen;
}

void GraphicsContext::drawLinearGradient(const QRectF &rect, const QGradientStops &stops, qreal angleDegrees)
{
    QPainterPath path;
    path.addRect(rect);
    drawLinearGradient(path, stops, angleDegrees);
}

void GraphicsContext::drawLinearGradient(const QPainterPath &path, const QGradientStops &stops, qreal angleDegrees)
{
    const QRectF rect = path.boundingRect();
    const QPointF dir = gradientDirection(angleDegrees);
    // The gradient spans the rectangle's extent along the direction.
    const qreal half = (std::abs(dir.x()) * rect.width() + std::abs(dir.y()) * rect.height()) / 2.0;
    const QPointF centre = rect.center();
    QLinearGradient gradient(centre - dir * half, centre + dir * half);
    gradient.setStops(stops);
    paint(rect, state().operation, 1.0, PainterUse::Restores, [&](QPainter &p) { p.fillPath(path, gradient); });
}

void GraphicsContext::drawImage(const QImage &pixels, bool imageFlipped, const QRectF &destination,
                                const QRectF &sourcePixels, CompositingOperation operation, qreal fraction)
{
    if (pixels.isNull() || destination.isEmpty())
        return;
    const QRectF source = sourcePixels.isEmpty() ? QRectF(pixels.rect()) : sourcePixels;
    if (operation == CompositingOperation::Copy && fraction < 1.0) {
        // Copy replaces the destination: clear it, then lay the source over at its fraction.
        paint(destination, CompositingOperation::Clear, 1.0, PainterUse::Restores,
              [&](QPainter &p) { p.fillRect(destination, Qt::transparent); });
        operation = CompositingOperation::SourceOver;
    }
    paint(destination, operation, fraction, PainterUse::Restores, [&](QPainter &p) {
        if (imageFlipped) {
            p.drawImage(destination, pixels, source);
            return;
        }
        const QTransform transform = p.worldTransform();
        p.translate(0, destination.top() + destination.bottom());
        p.scale(1, -1);
        p.drawImage(destination, pixels, source);
        p.setWorldTransform(transform);
    });
}

void GraphicsContext::drawText(const QString &text, const TextAttributes &attributes, const QRectF &rect)
{
    if (text.isEmpty())
        return;
    const QFont font = attributes.font.qfont(m_painter->device());
    const std::optional<Shadow> saved = state().shadow;
    if (attributes.shadow)
        state().shadow = attributes.shadow;
    const Qt::Alignment horizontal = attributes.alignment & Qt::AlignHorizontal_Mask;
    paint(rect, state().operation, 1.0, PainterUse::MayChange, [&](QPainter &p) {
        QRectF local = rect;
        if (!m_flipped) {
            // Text stands upright: below the rectangle's top edge, y runs down.
            p.translate(rect.left(), rect.bottom());
            p.scale(1, -1);
            local = QRectF(0, 0, rect.width(), rect.height());
        }
        p.setFont(font);
        p.setPen(attributes.foregroundColor);
        p.drawText(local, int(Qt::AlignTop | horizontal | Qt::TextSingleLine), text);
    });
    state().shadow = saved;
}

} // namespace platform
