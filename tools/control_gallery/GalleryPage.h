#pragma once

#include <QImage>
#include <QString>

#include <vector>

// One page of the gallery: a function that draws a family of controls and saves each picture through
// saveGalleryImage. Pages live in their own source files and register themselves:
//     static const GalleryPage buttons("buttons", drawButtons);   // void drawButtons();
struct GalleryPage
{
    GalleryPage(const char *name, void (*draw)());

    const char *name;
    void (*draw)();
};

// Every registered page, in registration order.
const std::vector<const GalleryPage *> &galleryPages();

// Writes image as OUTDIR/<name>.png; a failure is counted and makes the program exit with 1.
void saveGalleryImage(const QImage &image, const QString &name);
