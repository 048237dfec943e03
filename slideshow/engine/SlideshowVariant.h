#pragma once

// Where the player behaves differently when the movie renderer drives it frame by frame. The program's
// shows run with the defaults; movieRenderer() gives the renderer's settings.
struct SlideshowVariant
{
    // Pan and scan aims at the centre half of the picture (a quarter of its width and height in from each
    // edge, in pixels) whatever faces it holds, and draws its start offsets from half that box's width and
    // height in pixels, without scaling them by the view's size.
    bool panAndScanAimsAtCentreHalf = false;
    // Every picture that pan and scan brings on screen (a fade to it begins) counts in imageDisplayCount,
    // as the plain single-image type counts its slide changes.
    bool panAndScanCountsPictures = false;
    // Pan-and-scan pictures move by the record's updateInterval per tick rather than by the tick's length.
    bool panAndScanStepsByUpdateInterval = false;
    // The horizontal distance (scene units) that multiple-image photos enter from and travel to past the
    // centre: the random start offset of a photo added off screen, its target and the start of a photo
    // sent back.
    int multiImageEntryOffset = 75;
    // What the multiple-image type draws its photos from: the source's thumbnails (0), or the pictures
    // themselves read at most this many pixels on their longer side.
    int multiImagePictureSize = 0;
    // The time in state is kept in single precision.
    bool singlePrecisionTimes = false;
    // The player follows the view's previous, next, pause and stop notices and posts that a pan-and-scan
    // show went through all its photos.
    bool notifications = true;

    static SlideshowVariant movieRenderer()
    {
        SlideshowVariant variant;
        variant.panAndScanAimsAtCentreHalf = true;
        variant.panAndScanCountsPictures = true;
        variant.panAndScanStepsByUpdateInterval = true;
        variant.multiImageEntryOffset = 45;
        variant.multiImagePictureSize = 640;
        variant.singlePrecisionTimes = true;
        variant.notifications = false;
        return variant;
    }
};
