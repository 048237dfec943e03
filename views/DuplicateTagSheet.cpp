#include "DuplicateTagSheet.h"

#include "DuplicateTagMatrix.h"
#include "KXTagImageView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr QSize ChooserSize(330, 210);
constexpr int PictureSide = 96;

QWidget *placeholder(QSize size)
{
    auto *widget = new QWidget;
    widget->setFixedSize(size);
    return widget;
}
} // namespace

DuplicateTagSheet::DuplicateTagSheet()
    : TagSheetWindow(QSizeF(500, 330), QString(), false)
{
    setDraggable(false);
    // Closed without a choice, the new tag stays a tag of its own: nothing is merged that the user did not ask for.
    onClose = [this] {
        if (onKeep)
            onKeep();
    };
    body()->setStyleSheet(QStringLiteral("QLabel { color: #e6e6e6; } QPushButton { color: white; background: #3c3c3c;"
                                         " border: 1px solid #6a6a6a; border-radius: 4px; padding: 2px 10px; }"));
    duplicateTagText = new QLabel;
    duplicateTagText->setTextFormat(Qt::PlainText);
    duplicateTagText->setWordWrap(true);
    newTag = new KXTagImageView(QRectF(0, 0, PictureSide, PictureSide));
    existingTags = new DuplicateTagMatrix(QRectF(QPointF(), QSizeF(ChooserSize)));
    auto *hint = new QLabel(tr("Merge into the chosen tag, or keep the new one separate."));
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    mergeButton = new QPushButton(tr("Merge"));
    keepButton = new QPushButton(tr("Keep Separate"));

    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(duplicateTagText);
    auto *row = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    QWidget *picturePlace = placeholder(QSize(PictureSide, PictureSide));
    left->addWidget(picturePlace);
    left->addWidget(hint);
    left->addStretch(1);
    row->addLayout(left);
    QWidget *chooserPlace = placeholder(ChooserSize);
    row->addWidget(chooserPlace);
    column->addLayout(row, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(keepButton);
    buttons->addWidget(mergeButton);
    column->addLayout(buttons);

    placeView(newTag, picturePlace);
    placeView(existingTags, chooserPlace);

    connect(mergeButton, &QPushButton::clicked, this, [this] {
        if (onMerge)
            onMerge();
    });
    connect(keepButton, &QPushButton::clicked, this, [this] {
        if (onKeep)
            onKeep();
    });
}

void DuplicateTagSheet::offer(const QString &name, const QImage &picture, const QList<TagPtr> &existing)
{
    duplicateTagText->setText(tr("Tags named '%1' already exist.").arg(name));
    newTag->setImage(picture);
    existingTags->setTagList(existing.mid(0, MaxOffered));
    existingTags->setSelectedIndex(0);
}
