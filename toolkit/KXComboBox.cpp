#include "KXComboBox.h"

KXComboBox::KXComboBox(const QRectF &frame)
    : ComboBox(frame, std::make_unique<KXComboBoxCell>())
{
    setCompletes(true);
    // A dark field, as the program's windows are dark; the field editor takes its colours while typing.
    kxComboBoxCell()->setBackgroundColor(QColor(40, 40, 40));
    kxComboBoxCell()->setTextColor(QColor(235, 235, 235));
}
