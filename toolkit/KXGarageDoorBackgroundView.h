#pragma once

#include "KXBackgroundView.h"

// The background of the panel that slides over the visual-search tray while the user is tagging: a dark
// rounded plate with the notice that visual search is off meanwhile.
class KXGarageDoorBackgroundView : public KXBackgroundView
{
    Q_OBJECT

public:
    explicit KXGarageDoorBackgroundView(const QRectF &frame = QRectF());

    static QString text();
    // The plate's rectangle for a text of the given size.
    QRectF plateRect(const QSizeF &textSize) const;

protected:
    void drawRect(const QRectF &dirtyRect) override;
};
