#pragma once

#include "StandinHttpMessage.h"

#include <QByteArray>
#include <QString>

// The requests of one connection to the stand-in, read as their bytes arrive. Bytes are appended to one
// buffer and read through with a cursor, so a request costs about its size however it is split; headers
// and bodies are held to the limits the program's own connection sets for replies.
class StandinRequestReader
{
public:
    static constexpr qsizetype kMaximumHeaderBytes = 64 * 1024;
    static constexpr qsizetype kMaximumBodyBytes = qsizetype(128) << 20;

    void append(const QByteArray &bytes) { m_buffer += bytes; }
    // The next whole request; false while it is incomplete, and false with `error` set for a request that
    // breaks the rules (the connection is then closed).
    bool next(StandinHttpMessage *message, QString *error);
    // Lets go of the requests read so far.
    void dropRead();
    // The body length of the request whose headers have been read and whose body has not all come; 0 when none.
    qsizetype unfinishedBodyBytes() const { return m_haveHeaders ? m_length : 0; }
    // Whether any part of a request has come that is not yet read as a whole request.
    bool holdsPartOfARequest() const { return m_haveHeaders || m_buffer.size() > m_at; }

private:
    bool readHeaders(QString *error);

    QByteArray m_buffer;
    qsizetype m_at = 0; // where the next request begins
    qsizetype m_scanned = 0; // how far the search for the end of its headers has come
    bool m_haveHeaders = false;
    qsizetype m_bodyAt = 0;
    qsizetype m_length = 0;
    QByteArray m_method, m_path, m_contentType;
};
