#pragma once

#include <Image.h>
#include <Tag.h>

// The picture of a tag: its key face, else its first face, else its own picture, else "tag_empty".
// Stands in until the tag record answers its own picture; then this becomes a call of it.
platform::Image tagImage(const TagPtr &tag);
