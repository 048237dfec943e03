#include "LibrarySlideshowRecords.h"

#include <ObjectManager.h>

int LibrarySlideshowRecords::count() const
{
    return int(ObjectManager::sharedManager().slideshows().size());
}

std::shared_ptr<Slideshow> LibrarySlideshowRecords::slideshowForIndex(int index) const
{
    // A record kept as a placeholder (an archive read before the class was known) is not playable.
    return std::dynamic_pointer_cast<Slideshow>(ObjectManager::sharedManager().slideshowForIndex(index));
}
