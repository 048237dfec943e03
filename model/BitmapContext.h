#pragma once

#include <BitmapImageRep.h>
#include <Image.h>

#include <QSizeF>

// Off-screen drawing into an RGBA bitmap with the ordinary drawing calls: start makes the bitmap the
// calling thread's current drawing context (saving the previous state), end restores the previous
// context. Starts and ends nest last in, first out, on one thread.

// A bitmap of trunc(width) x trunc(height) pixels, 8 bits per sample, RGBA premultiplied, bytes per
// row trunc(width x 4). Nil (and nothing changes) when either side is below one pixel.
platform::BitmapImageRep startBitmapContextWithSize(const QSizeF &size);
// Ends the drawing into the bitmap.
void endBitmapContext(const platform::BitmapImageRep &bitmap);
// Ends the drawing and answers an image of the bitmap's pixel size holding only the bitmap.
platform::Image endBitmapContextAndCreateImage(const platform::BitmapImageRep &bitmap);
