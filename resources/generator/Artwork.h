#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

// One named image of the program and the function that draws it. The file is written as "<name>.png",
// or in the format the entry names ("jpg" for pictures that must be real JPEGs).
struct Artwork
{
    QString name;
    std::function<QImage()> draw;
    const char *format = "png";
};

// Every named image. Add new artwork by adding an entry (and its drawing function) to this table, or, for a
// family of images of its own, a source file in this folder with a static ArtworkSection.
const std::vector<Artwork> &artworkTable();

// A further group of images, registered from its own source file:
//     static const ArtworkSection controls(controlArtwork);   // std::vector<Artwork> controlArtwork();
struct ArtworkSection
{
    explicit ArtworkSection(std::vector<Artwork> (*make)());
};

// A transparent canvas at one point per pixel.
QImage artworkCanvas(int width, int height);
