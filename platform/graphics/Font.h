#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

class QPaintDevice;

namespace platform {

// A font with the platform's sizes: one point is one unit of user space, whatever the resolution of
// the device drawn on. Font names of the original platform are mapped to installed families
// ("Helvetica", "Arial" -> Liberation Sans; the system font -> DejaVu Sans).
class Font
{
public:
    Font() = default;
    Font(const QString &family, qreal size, bool bold = false, bool italic = false);

    // A font by its full name ("Arial Bold", "Helvetica-Bold", "Lucida Grande") and size in points.
    static Font fontWithName(const QString &name, qreal size);
    static Font systemFontOfSize(qreal size);
    static Font boldSystemFontOfSize(qreal size);

    // The installed family that stands for a family name of the original platform.
    static QString installedFamily(const QString &family);

    QString family() const { return m_family; }
    qreal pointSize() const { return m_size; }
    bool isBold() const { return m_bold; }
    bool isItalic() const { return m_italic; }
    Font withSize(qreal size) const;

    // The Qt font to draw on a device (nullptr: a 72 dpi device, where one pixel is one point).
    QFont qfont(const QPaintDevice *device = nullptr) const;

    // Metrics in points.
    qreal ascender() const;
    qreal descender() const; // negative, as on the platform
    qreal lineHeight() const;
    QSizeF sizeOfString(const QString &text) const;

private:
    QString m_family = QStringLiteral("DejaVu Sans");
    qreal m_size = 13.0;
    bool m_bold = false;
    bool m_italic = false;
};

} // namespace platform
