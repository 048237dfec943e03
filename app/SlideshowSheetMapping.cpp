#include "SlideshowSheetMapping.h"

#include <Slideshow.h>

namespace {

const QString SingleImage = QStringLiteral("Single Image");
const QString MultipleImage = QStringLiteral("Multiple Image");
const QString CoverFlow = QStringLiteral("Cover Flow");
const QString Mosaic = QStringLiteral("Mosaic");
const QString None = QStringLiteral("None");
const QString Random = QStringLiteral("Random");
const QString Fade = QStringLiteral("Fade");
const QString Slide = QStringLiteral("Slide");
const QString Rotate = QStringLiteral("Rotate");
const QString Horizontal = QStringLiteral("Horizontal");
const QString Vertical = QStringLiteral("Vertical");
const QString Depth = QStringLiteral("Depth");

constexpr float DisplayLength = 5.0f;
constexpr float TransitionLength = 5.0f;
constexpr float MultiImageLength = 10.0f;
constexpr float UpdateInterval = 1.0f / 60.0f;

int transitionCode(const QString &transition, const QString &axis)
{
    if (transition == None)
        return 0;
    if (transition == Random || transition == Fade)
        return 1;
    if (transition == Slide) {
        const QStringList axes {Horizontal, Vertical, Depth, Random};
        const int i = int(axes.indexOf(axis));
        return i < 0 ? -1 : 2 + i;
    }
    if (transition == Rotate) {
        const QStringList axes {Horizontal, Vertical, Random};
        const int i = int(axes.indexOf(axis));
        return i < 0 ? -1 : 6 + i;
    }
    return -1;
}

} // namespace

QStringList SlideshowSheetMapping::displayTypeItems()
{
    return {SingleImage, MultipleImage, CoverFlow, Mosaic};
}

QStringList SlideshowSheetMapping::transitionItems()
{
    return {None, Random, Fade, Slide, Rotate};
}

QStringList SlideshowSheetMapping::axisItemsForTransition(const QString &transition)
{
    // A random axis is offered as well: the boxes take no typed text.
    if (transition == Slide)
        return {Horizontal, Vertical, Depth, Random};
    if (transition == Rotate)
        return {Horizontal, Vertical, Random};
    return {};
}

int SlideshowSheetMapping::modeTabForDisplayType(const QString &displayType)
{
    if (displayType == SingleImage)
        return 0;
    if (displayType == MultipleImage)
        return 1;
    return -1;
}

bool SlideshowSheetMapping::panAndScanShownForTransition(const QString &transition)
{
    return transition == Fade;
}

void SlideshowSheetMapping::applyChoice(const Choice &choice, Slideshow &slideshow)
{
    slideshow.setSlideshowName(choice.name);
    slideshow.setUseRandomTransition(false);
    slideshow.setPanAndScan(false);
    slideshow.setMultiImageAxis(0);
    slideshow.setDisplayLength(DisplayLength);
    slideshow.setTransitionLength(TransitionLength);
    slideshow.setMultiImageLength(MultiImageLength);
    slideshow.setUpdateInterval(UpdateInterval);
    slideshow.setTransitionType(-1);
    slideshow.setMultiImageDirection(-1);

    const int type = int(displayTypeItems().indexOf(choice.displayType));
    // A display type the list does not know (the box is editable) is played as a single image.
    slideshow.setSlideshowDisplayType(type < 0 ? 0 : type);
    switch (type) {
    case 1:
        slideshow.setMultiImageDirection(choice.direction >= 0 && choice.direction <= 3 ? choice.direction : -1);
        break;
    case 2:
    case 3:
        break;
    default:
        slideshow.setTransitionType(transitionCode(choice.transition, choice.axis));
        if (choice.transition == Random)
            slideshow.setUseRandomTransition(true);
        else if (choice.transition == Fade)
            slideshow.setPanAndScan(choice.panAndScan);
        break;
    }
}

SlideshowSheetMapping::SheetState SlideshowSheetMapping::stateForEntry(const Slideshow &slideshow)
{
    SheetState state;
    state.name = slideshow.slideshowName();
    const int type = slideshow.slideshowDisplayType();
    state.displayTypeIndex = type >= 0 && type < 4 ? type : -1;
    if (type == 0) {
        state.modeTab = 0;
        const int code = slideshow.transitionType();
        if (code == 0) {
            state.transition = None;
        } else if (code == 1 && slideshow.useRandomTransition()) {
            state.transition = Random;
        } else if (code == 1) {
            state.transition = Fade;
            state.panAndScanShown = true;
            state.panAndScan = slideshow.panAndScan();
        } else if (code >= 2 && code <= 5) {
            state.transition = Slide;
        } else if (code >= 6 && code <= 8) {
            state.transition = Rotate;
        }
        state.axisItems = axisItemsForTransition(state.transition);
        state.axisShown = !state.axisItems.isEmpty();
        if (state.axisShown) {
            const int first = state.transition == Slide ? 2 : 6;
            const int index = code - first;
            state.axisIndex = index >= 0 && index < state.axisItems.size() ? index : -1;
        }
    } else if (type == 1) {
        state.modeTab = 1;
        const int direction = slideshow.multiImageDirection();
        state.directionRow = direction >= 0 && direction <= 2 ? direction : 3;
    } else {
        state.modeTab = -1;
    }
    return state;
}
