#pragma once

#include <Image.h>

#include <QRectF>
#include <QString>

// Count badges: a number on a badge at the top-right corner of the application's icon, and a number
// on the drag images of several items. There is no Dock here: the badged icon becomes the icon of the
// application's windows.
class Badger
{
public:
    Badger() = delete;

    // 0 clears the badge and answers nil; otherwise badges the application icon with the count and
    // answers the badge alone.
    static platform::Image updateBadge(unsigned count);
    // Gives the application its own icon back.
    static void clearBadge();
    // Draws the drag badge with the text onto the image (changed in place): "badge" for up to two
    // characters, "badge3", "badge4", "badge5" for three, four and more.
    static void addBadgeToImage(platform::Image &image, const QString &badgeString);
    // Draws the icon badge with the text onto the image (changed in place); answers the badge alone.
    static platform::Image addBadgeToDockIconImage(platform::Image &image, const QString &badgeString);
    // The text in the drag-badge or icon-badge style, into the current drawing context.
    static void badgeString(const QString &text, const QRectF &rect);
    static void badgeStringDockIcon(const QString &text, const QRectF &rect);
};
