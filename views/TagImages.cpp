#include "TagImages.h"

#include <Box.h>

platform::Image tagImage(const TagPtr &tag)
{
    if (!tag)
        return {};
    if (BoxPtr key = tag->keyBox())
        if (platform::Image image = key->image())
            return image;
    if (!tag->boxes().isEmpty())
        if (platform::Image image = (*tag->boxes().begin())->image())
            return image;
    if (!tag->defaultImage().isNull())
        return platform::Image::fromQImage(tag->defaultImage());
    return platform::Image::imageNamed(QStringLiteral("tag_empty"));
}
