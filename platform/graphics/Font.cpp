#include "Font.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QRegularExpression>

namespace platform {

namespace {

// A device of 72 dots per inch, on which one pixel is one point: fonts are measured on it.
const QPaintDevice *pointDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}

} // namespace

Font::Font(const QString &family, qreal size, bool bold, bool italic)
    : m_family(installedFamily(family))
    , m_size(size)
    , m_bold(bold)
    , m_italic(italic)
{ }

QString Font::installedFamily(const QString &family)
{
    const QString key = family.simplified().toLower().remove(QLatin1Char(' '));
    if (key.isEmpty() || key == QLatin1String("lucidagrande") || key == QLatin1String("system")
        || key == QLatin1String(".applesystemuifont") || key == QLatin1String("dejavusans"))
        return QStringLiteral("DejaVu Sans");
    if (key.startsWith(QLatin1String("helvetica")) || key.startsWith(QLatin1String("arial"))
        || key == QLatin1String("liberationsans"))
        return QStringLiteral("Liberation Sans");
    if (key.startsWith(QLatin1String("times")) || key == QLatin1String("georgia"))
        return QStringLiteral("Liberation Serif");
    if (key.startsWith(QLatin1String("courier")))
        return QStringLiteral("Liberation Mono");
    if (key == QLatin1String("monaco") || key == QLatin1String("menlo"))
        return QStringLiteral("DejaVu Sans Mono");
    return family;
}

Font Font::fontWithName(const QString &name, qreal size)
{
    // "Arial Bold", "Arial-BoldMT", "Helvetica-BoldOblique", "LucidaGrande-Bold".
    static const QRegularExpression split(QStringLiteral("^(.*?)(?:[- ](Bold|Italic|Oblique|BoldItalic|BoldOblique|"
                                                         "Regular|Roman)?(?:MT)?)?$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = split.match(name.trimmed());
    QString family = m.captured(1);
    const QString style = m.captured(2).toLower();
    if (family == QLatin1String("LucidaGrande"))
        family = QStringLiteral("Lucida Grande");
    return Font(family, size, style.contains(QLatin1String("bold")),
                style.contains(QLatin1String("italic")) || style.contains(QLatin1String("oblique")));
}

Font Font::systemFontOfSize(qreal size)
{
    return Font(QStringLiteral("DejaVu Sans"), size);
}

Font Font::boldSystemFontOfSize(qreal size)
{
    return Font(QStringLiteral("DejaVu Sans"), size, true);
}

Font Font::withSize(qreal size) const
{
    Font f = *this;
    f.m_size = size;
    return f;
}

QFont Font::qfont(const QPaintDevice *device) const
{
    QFont font(m_family);
    font.setBold(m_bold);
    font.setItalic(m_italic);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    const int dpi = device ? device->logicalDpiY() : 72;
    font.setPointSizeF(std::max(0.01, m_size * 72.0 / (dpi > 0 ? dpi : 72)));
    return font;
}

qreal Font::ascender() const
{
    return QFontMetricsF(qfont(pointDevice()), pointDevice()).ascent();
}

qreal Font::descender() const
{
    return -QFontMetricsF(qfont(pointDevice()), pointDevice()).descent();
}

qreal Font::lineHeight() const
{
    const QFontMetricsF metrics(qfont(pointDevice()), pointDevice());
    return metrics.ascent() + metrics.descent();
}

QSizeF Font::sizeOfString(const QString &text) const
{
    const QFontMetricsF metrics(qfont(pointDevice()), pointDevice());
    return QSizeF(metrics.horizontalAdvance(text), metrics.ascent() + metrics.descent());
}

} // namespace platform
