#pragma once

#include <QString>

#include <stdexcept>

// The exception the library raises for an inconsistency or a failed system call it cannot go on from.
// Callers that can recover (saving the library, the grid images) catch this class and let every other
// exception pass.
class KXException : public std::runtime_error
{
public:
    explicit KXException(const QString &reason)
        : std::runtime_error(reason.toStdString())
        , m_reason(reason)
    { }
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

// A failed assertion: the message names the operation and a number; the source file and line tell where.
class KXAssertionFailure : public KXException
{
public:
    KXAssertionFailure(const QString &message, const char *file, int line)
        : KXException(message)
        , m_file(QString::fromLatin1(file))
        , m_line(line)
    { }
    QString file() const { return m_file; }
    int line() const { return m_line; }

private:
    QString m_file;
    int m_line;
};
