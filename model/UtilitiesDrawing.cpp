// Utilities: cell frames and overlays, geometry, the easing curve, the system version, e-mail checks.
#include "Utilities.h"

#include "BitmapContext.h"
#include "GraphicsContextTransformRect.h"
#include "ImageFlip.h"
#include "KXImageAdditions.h"

#include <AttributedString.h>
#include <CachedDrawing.h>
#include <EasingCurve.h>
#include <GraphicsContext.h>

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

using namespace platform;

namespace {

constexpr qreal LabelBandHeight = 14.0;

// The system version query's selectors, four characters packed big-endian.
constexpr std::uint32_t selector(const char (&code)[5])
{
    return std::uint32_t(code[0]) << 24 | std::uint32_t(code[1]) << 16 | std::uint32_t(code[2]) << 8
        | std::uint32_t(code[3]);
}
constexpr std::uint32_t SelectorVersion = selector("sysv");
constexpr std::uint32_t SelectorMajor = selector("sys1");
constexpr std::uint32_t SelectorMinor = selector("sys2");
constexpr std::uint32_t SelectorBugFix = selector("sys3");

std::mutex g_testMutex;
std::optional<std::vector<QSizeF>> g_screenSizes;
Utilities::Gestalt g_gestalt;

// The emulated system version query: 10.6.8.
bool emulatedGestalt(std::uint32_t selector, int *value)
{
    switch (selector) {
    case SelectorVersion:
        *value = 0x1068;
        return true;
    case SelectorMajor:
        *value = 10;
        return true;
    case SelectorMinor:
        *value = 6;
        return true;
    case SelectorBugFix:
        *value = 8;
        return true;
    default:
        return false;
    }
}

// A label image turned upside down for the flipped views, loaded once.
Image flippedLabel(const QString &name)
{
    const Image image = imageWithName(name);
    return image ? flippedImage(image) : Image();
}

const Image &label(const char *name)
{
    static std::mutex mutex;
    static std::map<std::string, Image> labels;
    std::lock_guard lock(mutex);
    auto it = labels.find(name);
    if (it == labels.end())
        it = labels.emplace(name, flippedLabel(QString::fromLatin1(name))).first;
    return it->second;
}

void drawLabelBand(GraphicsContext &context, const QRectF &rect, const Image &text)
{
    context.saveState();
    context.setFillColor(QColor::fromRgbF(0, 0, 0, 0.7));
    context.fillRect(QRectF(rect.x(), rect.bottom() - LabelBandHeight, rect.width(), LabelBandHeight),
                     CompositingOperation::SourceOver);
    context.restoreState();
    const QSizeF size = text.size();
    const qreal x = rect.x() + std::floor((rect.width() - size.width()) / 2);
    text.drawInRect(QRectF(x, rect.bottom() - 1.0 - size.height(), size.width(), size.height()), QRectF(),
                    CompositingOperation::SourceOver, 1.0);
}

// One character in the bold system font as tall as the area, white at 0.6 with a hard shadow.
Image glyphImage(const QString &glyph, qreal height)
{
    TextAttributes attributes;
    attributes.font = Font::boldSystemFontOfSize(height);
    attributes.foregroundColor = QColor::fromRgbF(1, 1, 1, 0.6);
    attributes.shadow = Shadow {QColor::fromRgbF(0, 0, 0, 0.75), QSizeF(2.0, -2.0), 0.0};
    attributes.alignment = Qt::AlignLeft;
    const AttributedString text(glyph, attributes);
    const BitmapImageRep bitmap = startBitmapContextWithSize(text.size());
    if (!bitmap)
        return Image();
    text.drawAtPoint(QPointF(0, 0));
    return endBitmapContextAndCreateImage(bitmap);
}

// The glyph of an overlay, made once per character, height and orientation: setting a glyph of a cell's
// height with its shadow costs far more than drawing the finished picture, and every cell of a grid whose
// pictures are still loading draws the same one. A zoom makes new heights, so the kept glyphs are bounded.
Image cachedGlyphImage(const QString &glyph, qreal height, bool flipped)
{
    static std::mutex mutex;
    static std::map<std::tuple<QString, qreal, bool>, Image> glyphs;
    constexpr std::size_t MostGlyphs = 32;
    const auto key = std::make_tuple(glyph, height, flipped);
    {
        std::lock_guard lock(mutex);
        if (auto it = glyphs.find(key); it != glyphs.end())
            return it->second;
    }
    Image image = glyphImage(glyph, height);
    if (image && flipped)
        image = flippedImage(image);
    std::lock_guard lock(mutex);
    if (glyphs.size() >= MostGlyphs)
        glyphs.clear();
    glyphs.emplace(key, image);
    return image;
}

void paintGlyphOverlay(const QRectF &rect, const QString &character, const char *labelName, bool notFound)
{
    GraphicsContext *context = GraphicsContext::currentContext();
    if (!context)
        return;
    const Image &text = label(labelName);
    const bool withLabel = text && text.size().width() <= rect.width();
    const QRectF area = withLabel ? QRectF(rect.x(), rect.y(), rect.width(), rect.height() - LabelBandHeight) : rect;
    const Image glyph = area.height() > 0 ? cachedGlyphImage(character, area.height(), !notFound) : Image();

    context->saveState();
    context->setFillColor(QColor::fromRgbF(1, 1, 1, 0.35));
    context->fillRect(rect, CompositingOperation::SourceOver);
    context->setFillColor(QColor::fromRgbF(0, 0, 0, 0.55));
    context->fillRect(rect, CompositingOperation::SourceOver);
    context->restoreState();

    if (glyph) {
        const QSizeF size = glyph.size();
        if (notFound) {
            // Drawn through the rectangle's flip: in that space the glyph area lies above the band.
            flipRect(rect);
            const QRectF flippedArea = transformForFlippedRect(rect).mapRect(area);
            glyph.drawAtPoint(QPointF(flippedArea.x() + std::floor((flippedArea.width() - size.width()) / 2),
                                      flippedArea.y() + std::floor((flippedArea.height() - size.height()) / 2)));
            unflipRect();
        } else {
            glyph.drawAtPoint(QPointF(area.x() + std::floor((area.width() - size.width()) / 2),
                                      area.y() + std::floor((area.height() - size.height()) / 2)));
        }
    }
    if (withLabel)
        drawLabelBand(*context, rect, text);
}

// A cell whose picture is loading or missing: every such cell of a grid shows the same overlay, which is
// drawn once per cell size and copied afterwards.
void drawGlyphOverlay(const QRectF &rect, const QString &character, const char *labelName, bool notFound)
{
    static CachedDrawing overlays(4 * 1024);
    overlays.draw(QString::fromLatin1(labelName), rect,
                  [&] { paintGlyphOverlay(rect, character, labelName, notFound); });
}

} // namespace

void Utilities::drawPhotoOutlineForRect(const QRectF &rect, bool selected)
{
    static const QColor outer = QColor::fromRgbF(0.25, 0.25, 0.25);
    static const QColor inner = QColor::fromRgbF(0.05, 0.05, 0.05);
    static const QColor chosen = QColor::fromRgbF(0.2, 0.2, 0.2);
    GraphicsContext *context = GraphicsContext::currentContext();
    if (!context)
        return;
    context->saveState();
    if (selected) {
        context->setColor(chosen);
        context->frameRect(rect, -1.0);
    } else {
        context->setColor(outer);
        context->frameRect(rect, -2.0);
        context->setColor(inner);
        context->frameRect(rect, -1.0);
    }
    context->restoreState();
}

void Utilities::drawSelectionGradientForRect(const QRectF &rect)
{
    static const QGradientStops stops {{0.0, QColor(250, 219, 96)}, {1.0, QColor(240, 157, 25)}};
    if (GraphicsContext *context = GraphicsContext::currentContext())
        context->drawLinearGradient(rect, stops, -90);
}

void Utilities::drawQueuedForFacialDetectionOverlayInRect(const QRectF &rect)
{
    GraphicsContext *context = GraphicsContext::currentContext();
    if (!context)
        return;
    const Image &queued = label("queued");
    drawLabelBand(*context, rect, queued && queued.size().width() > rect.width() ? label("queued2") : queued);
}

void Utilities::drawImageLoadingOverlayInRect(const QRectF &rect)
{
    drawGlyphOverlay(rect, QString(QChar(0x262F)), "imageloading", false);
}

void Utilities::drawImageNotFoundOverlayInRect(const QRectF &rect)
{
    drawGlyphOverlay(rect, QStringLiteral("?"), "imagenotfound", true);
}

QRectF Utilities::centerRect(const QRectF &a, const QRectF &b)
{
    return integralRect(
        QRectF(b.x() + (b.width() - a.width()) / 2, b.y() + (b.height() - a.height()) / 2, a.width(), a.height()));
}

QSizeF Utilities::maxScreenResolution()
{
    std::vector<QSizeF> sizes;
    {
        std::lock_guard lock(g_testMutex);
        if (g_screenSizes)
            sizes = *g_screenSizes;
    }
    if (sizes.empty() && qGuiApp && !g_screenSizes)
        for (const QScreen *screen : QGuiApplication::screens())
            sizes.push_back(screen->geometry().size());
    QSizeF best(0, 0);
    for (const QSizeF &size : sizes)
        if (size.width() + size.height() > best.width() + best.height())
            best = size;
    return best;
}

float Utilities::arctanCurveFromStart(float start, float end, float progress)
{
    return platform::arctanCurveFromStart(start, end, progress);
}

void Utilities::systemVersionMajor(int *major, int *minor, int *bugfix)
{
    Gestalt gestalt;
    {
        std::lock_guard lock(g_testMutex);
        gestalt = g_gestalt;
    }
    if (!gestalt)
        gestalt = emulatedGestalt;
    int packed = 0;
    int ma = 10, mi = 0, bf = 0;
    if (gestalt(SelectorVersion, &packed)) {
        if (packed <= 0x103F) {
            ma = 10 * ((packed >> 12) & 0xF) + ((packed >> 8) & 0xF);
            mi = (packed >> 4) & 0xF;
            bf = packed & 0xF;
        } else {
            if (!gestalt(SelectorMajor, &ma))
                ma = 10;
            if (!gestalt(SelectorMinor, &mi))
                mi = 0;
            if (!gestalt(SelectorBugFix, &bf))
                bf = 0;
        }
    }
    if (major)
        *major = ma;
    if (minor)
        *minor = mi;
    if (bugfix)
        *bugfix = bf;
}

bool Utilities::validEmail(const QString &email)
{
    // Any top-level domain of two letters or more, and internationalised ones in their ASCII form ("xn--").
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.([A-Za-z]{2,}|[Xx][Nn]--[A-Za-z0-9-]*[A-Za-z0-9])")));
    return pattern.match(email).hasMatch();
}

void Utilities::setScreenSizesForTesting(std::optional<std::vector<QSizeF>> sizes)
{
    std::lock_guard lock(g_testMutex);
    g_screenSizes = std::move(sizes);
}

void Utilities::setGestaltForTesting(Gestalt gestalt)
{
    std::lock_guard lock(g_testMutex);
    g_gestalt = std::move(gestalt);
}
