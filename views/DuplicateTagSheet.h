#pragma once

#include "TagSheetWindow.h"

#include <Tag.h>

#include <functional>

class DuplicateTagMatrix;
class HUDButton;
class HUDLabel;
class KXTagImageView;

// The sheet that offers the tags of the same name when a tag is named: the message, the picture of the
// named tag, the chooser of up to six existing tags, and the buttons that merge the tag into the chosen one
// or keep it as a tag of its own.
class DuplicateTagSheet : public TagSheetWindow
{
    Q_OBJECT

public:
    static constexpr int MaxOffered = 6;

    // What the sheet's owner does with the user's choice. Closing the sheet without a choice keeps the tag.
    struct Choices
    {
        std::function<void()> merge;
        std::function<void()> keep;
    };

    explicit DuplicateTagSheet(Choices choices);

    // Fills the sheet for the tag `name` and its picture, offering the first six of `existing`, the first
    // chosen.
    void offer(const QString &name, const QImage &picture, const QList<TagPtr> &existing);

    HUDLabel *duplicateTagText = nullptr;
    KXTagImageView *newTag = nullptr;
    DuplicateTagMatrix *existingTags = nullptr;
    HUDButton *mergeButton = nullptr;
    HUDButton *keepButton = nullptr;

private:
    Choices m_choices;
};
