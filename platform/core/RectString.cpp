#include "RectString.h"

#include "PlistXmlWriter.h"

#include <QRegularExpression>

namespace platform {

QString stringFromRect(const QRectF &rect)
{
    std::string out = "{{";
    PlistXmlWriter::appendReal(out, rect.x());
    out += ", ";
    PlistXmlWriter::appendReal(out, rect.y());
    out += "}, {";
    PlistXmlWriter::appendReal(out, rect.width());
    out += ", ";
    PlistXmlWriter::appendReal(out, rect.height());
    out += "}}";
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QRectF rectFromString(const QString &text, bool *ok)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*\{\s*\{\s*([^,{}\s]+)\s*,\s*([^,{}\s]+)\s*\}\s*,\s*\{\s*([^,{}\s]+)\s*,\s*([^,{}\s]+)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    double values[4] = {};
    bool good = match.hasMatch();
    for (int i = 0; good && i < 4; ++i)
        values[i] = match.captured(i + 1).toDouble(&good);
    if (ok)
        *ok = good;
    return good ? QRectF(values[0], values[1], values[2], values[3]) : QRectF();
}

} // namespace platform
