#pragma once

#include <QRectF>
#include <QString>

namespace platform {

// The platform's text form of a rectangle, "{{x, y}, {w, h}}", with numbers that read back exactly.
QString stringFromRect(const QRectF &rect);
// Parses that form; answers a null rectangle (and ok false) when the text is not one.
QRectF rectFromString(const QString &text, bool *ok = nullptr);

} // namespace platform
