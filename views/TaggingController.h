#pragma once

#include <Tag.h>

// The tagging operations the grids and the popup hand the selected faces to; the tag grid's controller
// implements them. Without one the grids tag nothing.
class TaggingController
{
public:
    virtual ~TaggingController() = default;

    // Names the library's selected boxes with the tag; a null tag makes a new tag for them.
    virtual void processSelectedBoxesForTag(const TagPtr &tag) = 0;
    virtual void setLastTagSelected(const TagPtr &tag) = 0;
    // Names the selected boxes with the last chosen tag, or a new one when there is none.
    virtual void processSelectedBoxes() = 0;
    // Names the selected boxes with a new tag of that name (the new-tag sheet, when the user asks for it,
    // opens with the name filled in).
    virtual void processSelectedBoxesForNewTagNamed(const QString &name) = 0;
    // Selects the tag in the tag grid (before its editor opens).
    virtual void selectTagInTagGrid(const TagPtr &tag) = 0;
};

// A main view that moves on by itself once faces were named with an existing tag (the single-photo view
// goes to the next face), where the grids just clear their selection.
class TagOperationListener
{
public:
    virtual ~TagOperationListener() = default;
    virtual void tagOperationCompleted() = 0;
};
