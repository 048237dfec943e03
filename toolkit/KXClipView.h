#pragma once

#include <ScrollView.h>

// The clip view of the main grids' scroll views: it draws no background of its own, so whatever lies under
// it shows where the document does not draw, and it never copies its content when scrolled: every scroll
// redraws what is shown.
class KXClipView : public platform::ClipView
{
    Q_OBJECT

public:
    explicit KXClipView(const QRectF &frame = QRectF());

    bool copiesOnScroll() const { return false; }
    bool drawsBackground() const { return false; }
    bool isOpaque() const override { return false; }
};
