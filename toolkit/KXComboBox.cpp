#include "KXComboBox.h"

KXComboBox::KXComboBox(const QRectF &frame)
    : ComboBox(frame, std::make_unique<KXComboBoxCell>())
{
    setCompletes(true);
}
