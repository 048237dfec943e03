#pragma once

#include "EtchedTextCell.h"

#include <TextField.h>

// A text field whose text looks etched into the window: a one-point shadow below it, white unless set.
class EtchedText : public platform::TextField
{
    Q_OBJECT

public:
    explicit EtchedText(const QRectF &frame = QRectF(), const QString &text = QString());
    void setShadowColor(const QColor &color);
    EtchedTextCell *etchedCell() const { return static_cast<EtchedTextCell *>(cell()); }
};
