#include "TagLabelCache.h"

#include <QFontMetricsF>
#include <QStringBuilder>

namespace {

// Room around the text's rectangle for its shadow.
constexpr double Margin = 4;

// Everything the picture depends on besides its size and place; whole numbers keep the key cheap to make.
QString keyFor(const QString &text, const platform::TextAttributes &a)
{
    const platform::Shadow shadow = a.shadow.value_or(platform::Shadow {});
    const QChar bar = u'|';
    return a.font.family() % bar % QString::number(qRound(a.font.pointSize() * 64)) % bar
        % QString::number(int(a.font.isBold()) | int(a.font.isItalic()) << 1 | int(a.shadow.has_value()) << 2) % bar
        % QString::number(a.foregroundColor.rgba(), 16) % bar % QString::number(shadow.color.rgba(), 16) % bar
        % QString::number(qRound(shadow.offset.width() * 64)) % bar
        % QString::number(qRound(shadow.offset.height() * 64)) % bar % QString::number(qRound(shadow.blurRadius * 64))
        % bar % QString::number(int(a.alignment)) % bar % text;
}

} // namespace

void TagLabelCache::drawInRect(const QString &text, const platform::TextAttributes &attributes, const QRectF &rect)
{
    if (text.isEmpty())
        return;
    // The key holds the whole text: the truncation follows from the font and the width.
    m_pictures.draw(keyFor(text, attributes), rect.adjusted(-Margin, -Margin, Margin, Margin), [&] {
        const QString shown = QFontMetricsF(attributes.font.qfont()).elidedText(text, Qt::ElideRight, rect.width());
        platform::AttributedString(shown, attributes).drawInRect(rect);
    });
}
