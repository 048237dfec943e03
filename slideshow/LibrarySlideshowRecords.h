#pragma once

#include <SlideshowRecords.h>

// The saved slideshow settings of the open library, as the player chooses them by index. Read afresh on
// every call, so settings added or removed while a show plays are seen at once.
class LibrarySlideshowRecords : public SlideshowRecords
{
public:
    int count() const override;
    std::shared_ptr<Slideshow> slideshowForIndex(int index) const override;
};
