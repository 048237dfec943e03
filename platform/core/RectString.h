#pragma once

#include <QRectF>
#include <QString>

namespace platform {

// The platform's text form of a rectangle, "{{x, y}, {w, h}}", with numbers that read back exactly.
QString stringFromRect(const QRectF &rect);
// Parses that form; answers a null rectangle (and ok false) when the text is not one.
QRectF rectFromString(const QString &text, bool *ok = nullptr);
// Reads the form as the library writes it (decimal numbers, ASCII spaces) from UTF-8 text, as rectFromString
// would; false for any other text, which only rectFromString reads.
bool quickRectFromUtf8(const char *text, size_t length, QRectF *rect);

} // namespace platform
