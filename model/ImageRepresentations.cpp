#include "ImageRepresentations.h"

void setSoleRepresentation(platform::Image &image, const platform::BitmapImageRep &rep)
{
    for (const platform::BitmapImageRep &old : image.representations())
        image.removeRepresentation(old);
    image.addRepresentation(rep);
}
