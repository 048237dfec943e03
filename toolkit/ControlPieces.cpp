/*
 * Builds the labels, buttons and pictures from which the window and its trays are put together.
 * The label and the button come from plain new with no parent given, so the caller has to place or
 * delete them. The tray strip is painted here, while art() looks a picture up by name.
 */
#include "ControlPieces.h"

#include <Button.h>
#include <Font.h>
#include <TextField.h>

#include <QImage>
#include <QPainter>

namespace ControlPieces {

platform::Image art(const char *name)
{
    return platform::Image::imageNamed(QString::fromLatin1(name));
}

platform::TextField *label(const QRectF &frame, const QString &text, double size, bool bold)
{
    auto *field = new platform::TextField(frame);
    field->setEditable(false);
    field->setSelectable(false);
    field->setBezeled(false);
    field->setDrawsBackground(false);
    field->setTextColor(QColor(230, 230, 230));
    field->setFont(bold ? platform::Font::boldSystemFontOfSize(size) : platform::Font::systemFontOfSize(size));
    field->setStringValue(text);
    return field;
}

platform::Button *textButton(const QRectF &frame, const QString &title, int tag)
{
    auto *button = new platform::Button(frame);
    button->setTitle(title);
    button->setBezelStyle(platform::RoundedBezelStyle);
    button->setTag(tag);
    return button;
}

platform::Image trayButtonStrip(const QString &offTitle, const QString &onTitle, const QSizeF &size)
{
    // The bitmap holds two pixels per point, so a 40 by 16 button gives a strip of 400 by 32
    // pixels, while the drawing below still counts in points.
    const qreal scale = 2;
    QImage strip(QSize(int(size.width() * 5 * scale), int(size.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    const struct
    {
        QColor fill, text;
        bool on;
    } frames[] = {{QColor(70, 70, 74), QColor(220, 220, 220), false},
                  {QColor(95, 95, 100), Qt::white, false},
                  {QColor(60, 110, 170), Qt::white, true},
                  {QColor(80, 135, 200), Qt::white, true},
                  {QColor(55, 55, 58), QColor(120, 120, 120), false}};
    for (int i = 0; i < 5; ++i) {
        // The inset keeps the outline, half of which lies outside the box, clear of the next
        // frame: at a width of 40 the second box runs from 41.5 to 78.5.
        const QRectF box = QRectF(i * size.width(), 0, size.width(), size.height()).adjusted(1.5, 1.5, -1.5, -1.5);
        painter.setPen(QPen(QColor(20, 20, 20), 1));
        painter.setBrush(frames[i].fill);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(frames[i].text);
        painter.drawText(box, Qt::AlignCenter, frames[i].on ? onTitle : offTitle);
    }
    // The painter has to let go of the strip before an image is made from it.
    painter.end();
    platform::Image image = platform::Image::fromQImage(strip);
    // Stating the size in points turns the doubled pixels into sharpness: the 400 by 32 strip
    // measures 200 by 16.
    image.setSize(QSizeF(size.width() * 5, size.height()));
    return image;
}

} // namespace ControlPieces
