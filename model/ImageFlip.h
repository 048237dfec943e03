#pragma once

#include <BitmapImageRep.h>
#include <Image.h>

// Images turned upside down, for flipped views and textures.

// A new image of the receiver's size whose only representation is the flipped best representation.
platform::Image flippedImage(const platform::Image &image);
// A new bitmap of the representation's pixel size, turned upside down, at one point per pixel. Sets
// the representation's own size to its pixel size.
platform::BitmapImageRep flippedImageRep(const platform::BitmapImageRep &rep);
