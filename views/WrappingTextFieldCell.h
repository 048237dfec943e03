#pragma once

#include <TextField.h>
#include <TextFieldCell.h>

#include <QSizeF>

class QTextLayout;

// The cell of a label whose text takes as many lines as its width needs: broken between words, and inside a
// word (a long file name) that is wider than a line. The text starts at the top of the cell.
class WrappingTextFieldCell : public platform::TextFieldCell
{
public:
    using TextFieldCell::TextFieldCell;

    // A label with this cell: not editable, no bezel, no background.
    static platform::TextField *labelWithString(const QString &text, const QRectF &frame);

    // The size the text needs in bounds of that width, however many lines that makes.
    QSizeF cellSizeForBounds(const QRectF &bounds) const;
    void drawInteriorWithFrame(const QRectF &frame, platform::View *controlView) override;

private:
    // Lays the text out in lines of the width; answers the height of the lines.
    double layOut(QTextLayout &layout, double width) const;
};
