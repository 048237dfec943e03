#include "KXGarageDoorBackgroundView.h"

#include <AttributedString.h>
#include <GraphicsContext.h>

#include <QCoreApplication>
#include <QPainterPath>

namespace {

platform::TextAttributes plateText()
{
    platform::TextAttributes attributes;
    attributes.font = platform::Font::boldSystemFontOfSize(14);
    attributes.foregroundColor = Qt::white;
    attributes.alignment = Qt::AlignHCenter;
    return attributes;
}

} // namespace

KXGarageDoorBackgroundView::KXGarageDoorBackgroundView(const QRectF &frame)
    : KXBackgroundView(frame)
{ }

QString KXGarageDoorBackgroundView::text()
{
    return QCoreApplication::translate("KXGarageDoorBackgroundView", "Visual search is disabled while you're tagging");
}

QRectF KXGarageDoorBackgroundView::plateRect(const QSizeF &t) const
{
    const QRectF b = bounds();
    return QRectF(b.x() + (b.width() - t.width()) / 2 - 20, b.y() + (b.height() - t.height()) / 2 - 4, t.width() + 40,
                  t.height() + 8);
}

void KXGarageDoorBackgroundView::drawRect(const QRectF &dirtyRect)
{
    KXBackgroundView::drawRect(dirtyRect);
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    const platform::TextAttributes attributes = plateText();
    const QSizeF size = platform::AttributedString(text(), attributes).size();
    const QRectF plateBox = plateRect(size);
    QPainterPath plate;
    plate.addRoundedRect(plateBox, 13, 13);
    context->setFillColor(QColor::fromRgbF(0, 0, 0, 0.6));
    context->fillPath(plate);
    // The text sits across the bounds inset by 10 left and right, in the middle of the plate at any height
    // of the view (a fixed inset from the top would leave the plate below the text in taller views).
    const QRectF b = bounds();
    context->drawText(text(), attributes, QRectF(b.x() + 10, plateBox.y() + 4, b.width() - 20, size.height()));
}
