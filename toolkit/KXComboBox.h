#pragma once

#include "KXComboBoxCell.h"

#include <ComboBox.h>

// A combo box that completes what the user types from its list, ignoring case: typing "ha" offers
// "Harbour" with "rbour" selected. Its cell is always a KXComboBoxCell.
class KXComboBox : public platform::ComboBox
{
    Q_OBJECT

public:
    // Completion is on from the start: it is what this box is for.
    explicit KXComboBox(const QRectF &frame = QRectF());

    KXComboBoxCell *kxComboBoxCell() const { return static_cast<KXComboBoxCell *>(cell()); }

    // Always takes first responder status; editing still needs the box enabled (selectText checks).
    bool acceptsFirstResponder() const override { return true; }
};
