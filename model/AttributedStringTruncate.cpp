#include "AttributedStringTruncate.h"

#include <QTextBoundaryFinder>

using platform::AttributedString;

namespace {

// The start of the last grapheme cluster of the text.
qsizetype lastClusterStart(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype start = finder.toPreviousBoundary();
    return start < 0 ? 0 : start;
}

} // namespace

AttributedString truncateWithEllipsisToWidth(const AttributedString &text, float width)
{
    if (text.isEmpty() || text.size().width() <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    QString body = text.string();
    auto fits = [&](const QString &candidate) {
        return AttributedString(candidate, text.attributes()).size().width() <= width;
    };
    while (!body.isEmpty() && !fits(body + ellipsis))
        body.truncate(lastClusterStart(body));
    if (body.isEmpty() && !fits(ellipsis))
        return AttributedString(QString(), text.attributes());
    return AttributedString(body + ellipsis, text.attributes());
}
