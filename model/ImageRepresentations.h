#pragma once

#include <BitmapImageRep.h>
#include <Image.h>

// Removes every representation of the image, then adds the given one.
void setSoleRepresentation(platform::Image &image, const platform::BitmapImageRep &rep);
