#pragma once

#include <QImage>

// Soft shadow strips: a black block is drawn just outside the strip with a blurred shadow, so only the
// shadow falls into it. A horizontal strip is 1 point wide and `height` high, darkest at its top (at
// its bottom when flipped); a vertical one is `width` wide and 1 high, darkest at its right (left
// when flipped). They are stretched over shadow views.
QImage horizontalShadowImageWithHeight(float height, float offset = 0.0f, bool flip = false);
QImage verticalShadowImageWithWidth(float width, float offset = 0.0f, bool flip = false);
