#pragma once

#include <ComboBoxCell.h>

// The cell of KXComboBox: completes typed text from its list of values without regard to case.
class KXComboBoxCell : public platform::ComboBoxCell
{
public:
    using ComboBoxCell::ComboBoxCell;

    // The first value, in list order, that begins with `typed` when case is ignored, returned whole and
    // with its own capitalisation; a value shorter than the typed text never matches. Empty when none does.
    QString completedString(const QString &typed) const override;
};
