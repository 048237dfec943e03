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

// The grapheme clusters of the text, in order.
QStringList clustersOf(const QString &text)
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        clusters.append(text.mid(start, end - start));
        start = end;
    }
    return clusters;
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

AttributedString truncateInTheMiddleToWidth(const AttributedString &text, float width)
{
    if (text.isEmpty() || text.size().width() <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    auto fits = [&](const QString &candidate) {
        return AttributedString(candidate, text.attributes()).size().width() <= width;
    };
    if (!fits(ellipsis))
        return AttributedString(QString(), text.attributes());
    QStringList head = clustersOf(text.string());
    QStringList tail;
    const qsizetype half = head.size() / 2;
    tail = head.mid(half);
    head = head.mid(0, half);
    auto joined = [&] { return head.join(QString()).trimmed() + ellipsis + tail.join(QString()).trimmed(); };
    // The longer side gives up a character first, so that both ends keep about as much.
    while (!(head.isEmpty() && tail.isEmpty()) && !fits(joined())) {
        if (head.size() >= tail.size())
            head.removeLast();
        else
            tail.removeFirst();
    }
    return AttributedString(joined(), text.attributes());
}
