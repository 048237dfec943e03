/*
 * Cuts a stream of bytes into whole requests. next() parses the headers once, remembers that in
 * `m_haveHeaders`, and then waits for the body; false without an error means append more and call
 * again. A finished request only moves the cursor `m_at`, so several can be taken from one buffer,
 * and its bytes stay until dropRead().
 */
#include "StandinRequestReader.h"

#include <QList>

#include <optional>

namespace {

// A Content-Length: decimal digits only, at most `maximum`.
std::optional<qsizetype> parseLength(QByteArrayView text, qsizetype maximum)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype value = 0;
    for (const char c : text) {
        // The limit is checked before multiplying, so `value` cannot overflow. With a maximum of
        // 100, "100" passes (10 > 100 / 10 is false) and "101" fails (10 > 99 / 10).
        if (c < '0' || c > '9' || value > (maximum - (c - '0')) / 10)
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

bool StandinRequestReader::next(StandinHttpMessage *message, QString *error)
{
    if (!m_haveHeaders && !readHeaders(error))
        return false;
    if (m_buffer.size() - m_bodyAt < m_length)
        return false;
    *message = StandinHttpMessage::make(m_method, m_path, m_contentType, m_buffer.sliced(m_bodyAt, m_length));
    m_at = m_bodyAt + m_length;
    m_scanned = m_at;
    m_haveHeaders = false;
    return true;
}

bool StandinRequestReader::readHeaders(QString *error)
{
    // What was searched before is not searched again, less the three bytes that may begin the blank line.
    const qsizetype end = m_buffer.indexOf("\r\n\r\n", std::max(m_at, m_scanned - 3));
    // The limit holds for headers that end too late and for headers whose end has not come. Below
    // it, a missing end is no error, only a wait for more bytes.
    if (end < 0 || end - m_at > kMaximumHeaderBytes) {
        if (m_buffer.size() - m_at > kMaximumHeaderBytes)
            *error = QStringLiteral("the request's headers are too large");
        m_scanned = m_buffer.size();
        return false;
    }
    const QList<QByteArray> lines = m_buffer.sliced(m_at, end - m_at).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3) {
        *error = QStringLiteral("malformed request line");
        return false;
    }
    // Being optional, it tells no length from a length of 0. A repeated Content-Length is accepted
    // only when it gives the same number.
    std::optional<qsizetype> length;
    m_contentType.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            const std::optional<qsizetype> parsed = parseLength(value, kMaximumBodyBytes);
            if (!parsed || (length && *length != *parsed)) {
                *error = QStringLiteral("the request's length is not a number up to %1").arg(kMaximumBodyBytes);
                return false;
            }
            length = parsed;
        } else if (name == "content-type") {
            m_contentType = value;
        }
    }
    m_method = requestLine[0];
    m_path = requestLine[1];
    // Without a Content-Length the body is empty, and the request is whole at once.
    m_length = length.value_or(0);
    m_bodyAt = end + 4;
    m_haveHeaders = true;
    return true;
}

void StandinRequestReader::dropRead()
{
    // Every position counts from the start of the buffer, so each moves back by what is removed.
    // `m_scanned` is never before `m_at` and stays at 0 or above.
    m_buffer.remove(0, m_at);
    m_scanned -= m_at;
    if (m_haveHeaders)
        m_bodyAt -= m_at;
    m_at = 0;
}
