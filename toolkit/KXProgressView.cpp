/*
 * Draws a progress bar and its label from two face counts. Fill width and text are worked out anew
 * at each call, so no cached result can go stale. drawRect paints in layers: the clipped green
 * fill with its scanlines, then the frame images, then the text.
 */
#include "KXProgressView.h"

#include <AttributedString.h>
#include <GraphicsContext.h>
#include <Image.h>

#include <QCoreApplication>

#include <cmath>

namespace {

// Loaded once and kept for the life of the process.
struct ProgressImages
{
    QImage scanline = load("tag_progress_bar_scanline");
    QImage left = load("tag_progress_bar_left");
    QImage middle = load("tag_progress_bar_middle");
    QImage right = load("tag_progress_bar_right");

    static QImage load(const char *name) { return platform::Image::imageNamed(QString::fromLatin1(name)).toQImage(); }
};

const ProgressImages &images()
{
    // Loading waits for the first draw that has a graphics context.
    static const ProgressImages loaded;
    return loaded;
}

} // namespace

KXProgressView::KXProgressView(const QRectF &frame)
    : platform::View(frame)
{ }

// With 200 faces, 50 of them untagged, and a view 300 wide, 150 / 200 * 300 fills 225. A maximum
// of zero returns early, before the division.
double KXProgressView::filledWidth() const
{
    const qsizetype n = m_max;
    const qsizetype tagged = n - m_current;
    if (n <= 0)
        return 0.0;
    return std::floor(double(tagged) / double(n) * bounds().width());
}

QString KXProgressView::text() const
{
    const qsizetype n = m_max;
    return QCoreApplication::translate("KXProgressView", "Tagged %1 of %2 Faces").arg(n - m_current).arg(n);
}

void KXProgressView::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context)
        return;
    const ProgressImages &art = images();
    const double W = bounds().width(), H = bounds().height();
    // The middle piece takes what two caps of the left one's width leave: 300 wide with caps of 10
    // gives 280, and the right cap starts at 290.
    const double m = std::trunc(std::abs(W - 2 * art.left.width()));
    const double f = filledWidth();
    using Op = platform::CompositingOperation;

    // The clips last only until restoreState, so the frame and text are drawn whole whatever the
    // progress.
    context->saveState();
    context->clipToRect(QRectF(0, 0, f, H));
    // Two overlapping rectangles make one shape with a one-unit step at each corner. The winding
    // fill keeps their overlap inside; Qt's default odd-even rule would cut it out.
    QPainterPath corners;
    corners.addRect(QRectF(1, 3, W - 2, H - 5));
    corners.addRect(QRectF(2, 2, W - 4, H - 3));
    corners.setFillRule(Qt::WindingFill);
    context->clipToPath(corners.simplified());
    context->setFillColor(QColor::fromRgbF(0.0f, 0.7137255f, 0.18431373f));
    context->fillRect(bounds(), Op::SourceOver);
    const int step = std::max(1, art.scanline.width());
    if (!art.scanline.isNull())
        for (double x = 0; x <= W - 1; x += step)
            context->drawImage(art.scanline, false, QRectF(QPointF(x, 2), art.scanline.size()), QRectF(),
                               Op::SourceOver, 1.0);
    context->restoreState();

    const double lw = art.left.width();
    if (!art.left.isNull())
        context->drawImage(art.left, false, QRectF(QPointF(0, 0), art.left.size()), QRectF(), Op::SourceOver, 1.0);
    if (!art.middle.isNull())
        context->drawImage(art.middle, false, QRectF(lw, 0, m, art.middle.height()), QRectF(), Op::SourceOver, 1.0);
    if (!art.right.isNull())
        context->drawImage(art.right, false, QRectF(QPointF(lw + m, 0), art.right.size()), QRectF(), Op::SourceOver,
                           1.0);

    platform::TextAttributes attributes;
    attributes.font = platform::Font::boldSystemFontOfSize(12);
    attributes.foregroundColor = Qt::white;
    attributes.shadow = platform::Shadow {QColor(0, 0, 0, 128), QSizeF(1.5, -1.5), 0.0};
    // Measured with the attributes that also draw it, so that the centring fits the text.
    const platform::AttributedString label(text(), attributes);
    const QSizeF size = label.size();
    context->drawText(text(), attributes,
                      QRectF(QPointF(std::ceil((W - size.width()) / 2), std::ceil((H - size.height()) / 2)), size));
}
