#pragma once

#include <BitmapImageRep.h>

// Drawing into an existing bitmap with the ordinary drawing calls. lockFocus saves the calling thread's
// graphics state and makes a context on the bitmap current (y up); unlockFocus restores the saved state,
// and with it the previous context. Pairs nest, last in first out, on one thread. Only bitmaps that can be
// drawn into (meshed 8-bit RGBA) take the focus; for others both calls do nothing.
void lockFocus(const platform::BitmapImageRep &bitmap);
void unlockFocus(const platform::BitmapImageRep &bitmap);
