#pragma once

#include <Photo.h>

// The card that opens a smart slideshow: a photo of its own kind that draws the set's name and date on a
// dark red card under the logo, so that every player shows it like any other photo. Its identifier is one
// that no library record has; it is drawn afresh on every request.
class SlideshowTitlePhoto : public Photo
{
public:
    static constexpr double kTitlePhotoId = 2147483647.0;
    static constexpr float kCardHeightRatio = 0.4f;

    static std::shared_ptr<SlideshowTitlePhoto> createWithName(const QString &name);

    double objectId() const override { return kTitlePhotoId; }
    // The card at the upload size (1280 points wide).
    KXImage image() override;
    // The card at the tag panel's width (403 points).
    KXImage thumb() override;
    KXImage imageForMaxSize(float maxSize) override;

    // The caption's two lines: the pieces before and after the first "-", trimmed.
    static QPair<QString, QString> captionLines(const QString &caption);

private:
    SlideshowTitlePhoto() = default;
};
