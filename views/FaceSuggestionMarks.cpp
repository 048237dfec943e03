/*
 * Draws the offered names for a face as rows at the bottom of its cell, each with a confirm and a
 * reject button, and finds which button a point hits. Drawing and hit testing both take their
 * places from rowRect() and buttonRect(), so they agree as long as they get the same cell and the
 * offers have not changed in between.
 */
#include "FaceSuggestionMarks.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

double rowHeight(const QRectF &cell)
{
    // A fifth of the cell's height: 20 for a cell of 100, never under 16 or over 30.
    return std::clamp(cell.height() * 0.2, 16.0, 30.0);
}

} // namespace

QRectF FaceSuggestionMarks::rowRect(const QRectF &cell, int row, int rows)
{
    const double height = rowHeight(cell);
    const double inset = 3;
    // Rows are stacked up from the bottom, 2 apart, the last one lowest. In a 100 by 100 cell at
    // the origin with two rows, row 1 spans 77 to 97 and row 0 spans 55 to 75.
    const double bottom = cell.bottom() - inset - (rows - 1 - row) * (height + 2);
    return QRectF(cell.left() + inset, bottom - height, cell.width() - 2 * inset, height);
}

QRectF FaceSuggestionMarks::buttonRect(const QRectF &cell, int row, int rows, Answer answer)
{
    const QRectF line = rowRect(cell, row, rows);
    const double side = line.height() - 4;
    // Reject is outermost, with confirm 3 to its left. In that same cell the side is 16, so reject
    // spans 79 to 95 and confirm 60 to 76.
    const double right = answer == Answer::Reject ? line.right() - 2 : line.right() - 2 - side - 3;
    return QRectF(right - side, line.top() + 2, side, side);
}

void FaceSuggestionMarks::draw(QPainter &p, const QRectF &cell, double boxId) const
{
    const std::vector<Offer> offers = offersFor(boxId);
    if (offers.empty())
        return;
    const int rows = int(offers.size());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setBold(true);
    font.setPixelSize(std::max(9, int(rowHeight(cell) * 0.55)));
    p.setFont(font);
    for (int row = 0; row < rows; ++row) {
        const QRectF line = rowRect(cell, row, rows);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 24, 32, 200));
        p.drawRoundedRect(line, line.height() / 2, line.height() / 2);

        const QRectF confirm = buttonRect(cell, row, rows, Answer::Confirm);
        const QRectF reject = buttonRect(cell, row, rows, Answer::Reject);
        // The text starts past the row's rounded end and stops 3 before the confirm button; a
        // longer question is cut with an ellipsis.
        const QRectF text(line.left() + line.height() / 2, line.top(), confirm.left() - 3 - line.left() - line.height() / 2,
                          line.height());
        p.setPen(QColor(255, 255, 255));
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(font).elidedText(question(offers[size_t(row)].name), Qt::ElideRight, text.width()));

        p.setPen(Qt::NoPen);
        p.setBrush(QColor(46, 160, 67));
        p.drawEllipse(confirm);
        p.setBrush(QColor(200, 50, 50));
        p.drawEllipse(reject);
        QPen pen(Qt::white, std::max(1.5, confirm.width() / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QRectF c = confirm.adjusted(confirm.width() * 0.25, confirm.height() * 0.25, -confirm.width() * 0.25,
                                          -confirm.height() * 0.25);
        QPainterPath tick;
        tick.moveTo(c.left(), c.center().y());
        tick.lineTo(c.left() + c.width() * 0.4, c.bottom());
        tick.lineTo(c.right(), c.top());
        p.drawPath(tick);
        const QRectF x = reject.adjusted(reject.width() * 0.3, reject.height() * 0.3, -reject.width() * 0.3,
                                         -reject.height() * 0.3);
        p.drawLine(x.topLeft(), x.bottomRight());
        p.drawLine(x.topRight(), x.bottomLeft());
    }
    p.restore();
}

std::optional<FaceSuggestionMarks::Hit> FaceSuggestionMarks::hitTest(const QRectF &cell, double boxId,
                                                                     const QPointF &point) const
{
    if (!cell.contains(point))
        return std::nullopt;
    const std::vector<Offer> offers = offersFor(boxId);
    const int rows = int(offers.size());
    for (int row = 0; row < rows; ++row)
        for (Answer answer : {Answer::Confirm, Answer::Reject})
            // A little larger than drawn: the buttons are small.
            if (buttonRect(cell, row, rows, answer).adjusted(-2, -2, 2, 2).contains(point))
                return Hit {offers[size_t(row)].personId, answer};
    return std::nullopt;
}
