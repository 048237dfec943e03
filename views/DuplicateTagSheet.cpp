/*
 * Builds the sheet once in the constructor and refills it through offer() for each tag. Qt layouts
 * arrange plain placeholder widgets, and placeView then pairs each platform view with its
 * placeholder. The buttons only call the owner's callbacks, which take no arguments, so the owner
 * finds the chosen tag through existingTags.
 */
#include "DuplicateTagSheet.h"

#include "ButtonPlace.h"
#include "DuplicateTagMatrix.h"
#include "KXTagImageView.h"

#include <HUDButton.h>
#include <HUDLabel.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <tuple>

namespace {
// Gives the matrix its 3 x 2 cells of 100 x 95 points, each with 10 points of spacing.
constexpr QSize ChooserSize(330, 210);
constexpr int PictureSide = 96;
constexpr int MessageHeight = 20;

// Created without a parent: the layout that takes the widget hands it to body(). The fixed size
// keeps the layout from stretching or squeezing the view's place.
QWidget *placeholder(QSize size)
{
    auto *widget = new QWidget;
    widget->setFixedSize(size);
    return widget;
}
} // namespace

DuplicateTagSheet::DuplicateTagSheet(Choices choices)
    : TagSheetWindow(QSizeF(500, 330), QString(), false)
    , m_choices(std::move(choices))
{
    setDraggable(false);
    // Closed without a choice, the new tag stays a tag of its own: nothing is merged that the user did not ask for.
    setCloseAction([this] {
        // Reads the member, since the constructor's parameter has been moved from. An unset
        // callback is skipped, as calling an empty std::function throws.
        if (m_choices.keep)
            m_choices.keep();
    });
    body()->setStyleSheet(QStringLiteral("QLabel { color: #e6e6e6; }"));
    duplicateTagText = new HUDLabel;
    newTag = new KXTagImageView(QRectF(0, 0, PictureSide, PictureSide));
    existingTags = new DuplicateTagMatrix(QRectF(QPointF(), QSizeF(ChooserSize)));
    auto *hint = new QLabel(tr("Merge into the chosen tag, or keep the new one separate."));
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    ButtonPlace *mergePlace = nullptr;
    ButtonPlace *keepPlace = nullptr;
    std::tie(mergeButton, mergePlace) = ButtonPlace::pushButton(tr("Merge"));
    std::tie(keepButton, keepPlace) = ButtonPlace::pushButton(tr("Keep Separate"));

    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    // Only the height is fixed here, so the message can use the full width of the sheet.
    QWidget *messagePlace = new QWidget;
    messagePlace->setFixedHeight(MessageHeight);
    column->addWidget(messagePlace);
    auto *row = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    QWidget *picturePlace = placeholder(QSize(PictureSide, PictureSide));
    left->addWidget(picturePlace);
    left->addWidget(hint);
    left->addStretch(1);
    row->addLayout(left);
    QWidget *chooserPlace = placeholder(ChooserSize);
    row->addWidget(chooserPlace);
    // The stretch factor gives this row the spare height and keeps the buttons at the bottom.
    column->addLayout(row, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(keepPlace);
    buttons->addWidget(mergePlace);
    column->addLayout(buttons);

    placeView(duplicateTagText, messagePlace);
    placeView(newTag, picturePlace);
    placeView(existingTags, chooserPlace);
    placeView(keepButton, keepPlace, ButtonPlace::Margin);
    placeView(mergeButton, mergePlace, ButtonPlace::Margin);

    mergeButton->setAction([this](platform::Control *) {
        if (m_choices.merge)
            m_choices.merge();
    });
    keepButton->setAction([this](platform::Control *) {
        if (m_choices.keep)
            m_choices.keep();
    });
}

void DuplicateTagSheet::offer(const QString &name, const QImage &picture, const QList<TagPtr> &existing)
{
    duplicateTagText->setStringValue(tr("Tags named '%1' already exist.").arg(name));
    duplicateTagText->setNeedsDisplay(true);
    newTag->setImage(picture);
    // Further tags cannot be chosen: of eight, the last two are left out. A shorter list is taken
    // whole.
    existingTags->setTagList(existing.mid(0, MaxOffered));
    // The matrix keeps its index when the list changes, so without this the choice made for an
    // earlier tag would carry over.
    existingTags->setSelectedIndex(0);
}
