#pragma once

#include <Image.h>
#include <ImageView.h>

// How a picture is drawn in the frame of a tag picture, inset by 3 points; the empty-tag picture stands for a
// missing one (except inside the duplicate-tag chooser, whose empty cells stay blank).
class KXTagImageCell
{
public:
    static constexpr double Inset = 3.0;
    static void drawTagImage(const platform::Image &image, const QRectF &frame, bool selected, bool viewIsFlipped);
};

// An image well that shows its picture as a tag picture.
class KXTagImageView : public platform::ImageView
{
    Q_OBJECT

public:
    explicit KXTagImageView(const QRectF &frame = QRectF());

protected:
    void drawRect(const QRectF &dirtyRect) override;
};
