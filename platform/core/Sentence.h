#pragma once

#include <QString>

namespace platform {

// A reason that came from elsewhere (a file's or the system's error string, a reader's complaint), made to stand as
// a sentence of its own beside the program's: its first letter upper case and a full stop at its end. Two
// sentences then never run together when a message puts one after the other.
class Sentence
{
public:
    // "the file is gone" -> "The file is gone."; a text that ends with . ! ? or … keeps its end.
    static QString of(const QString &text);
    // The reason as the end of a sentence that the program's own text starts: a trailing full stop is taken off,
    // so that "…: %1." never shows two.
    static QString clause(const QString &text);
};

} // namespace platform
