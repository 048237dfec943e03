/*
 * The default answer to a stop request stops the player directly, with no fade.
 */
#include "SlideshowPlayerDelegate.h"

#include "SlideshowController.h"

void SlideshowPlayerDelegate::menuItemPlay(SlideshowController &player)
{
    player.stopSlideshow();
}
