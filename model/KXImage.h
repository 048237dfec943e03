#pragma once

#include <BitmapImageRep.h>
#include <Image.h>

#include <memory>
#include <optional>

// The image in which the library hands out every picture it loads or makes. Besides the image it
// carries the identifier of the photo it shows, where its maker set one, so that code holding only an
// image can find the photo again. Like the image it is a shared handle: copies of the handle share the
// image and the identifier; copy() makes a new image with its own copy of the identifier.
class KXImage : public platform::Image
{
public:
    KXImage() = default;
    // An empty image carrying the photo identifier (initWithParentId:).
    explicit KXImage(std::optional<double> parentId);
    // An image over an existing one (the same image object), without a parent identifier.
    explicit KXImage(const platform::Image &image);

    // An image holding the representation, one point per pixel whatever resolution it declares.
    static KXImage imageWithRep(const platform::BitmapImageRep &rep);

    std::optional<double> parentId() const;
    void setParentId(std::optional<double> parentId);

    KXImage copy() const;

private:
    std::shared_ptr<std::optional<double>> m_parentId = std::make_shared<std::optional<double>>();
};
