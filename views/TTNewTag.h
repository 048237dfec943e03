#pragma once

#include <Image.h>

#include <QString>

// The entry of the type-to-tag popup that stands for a tag still to be made.
class TTNewTag
{
public:
    static QString name() { return QStringLiteral("New Tag..."); }
    static platform::Image image() { return platform::Image::imageNamed(QStringLiteral("tag_empty")); }
};
