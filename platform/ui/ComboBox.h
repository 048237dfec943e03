#pragma once

#include "ComboBoxCell.h"
#include "TextField.h"

namespace platform {

// A text field with a list: the arrow at its right end pops the list up, and choosing an item takes its
// value and sends the action. While the user types at the end of the text, a completing combo box
// offers the cell's completion with the added part selected, so typing on replaces it.
class ComboBox : public TextField
{
    Q_OBJECT

public:
    explicit ComboBox(const QRectF &frame = QRectF(), std::unique_ptr<ComboBoxCell> cell = nullptr);

    ComboBoxCell *comboBoxCell() const { return static_cast<ComboBoxCell *>(cell()); }

    QVariantList objectValues() const { return comboBoxCell()->objectValues(); }
    void addItemWithObjectValue(const QVariant &value) { comboBoxCell()->addItemWithObjectValue(value); }
    void addItemsWithObjectValues(const QVariantList &values) { comboBoxCell()->addItemsWithObjectValues(values); }
    void removeAllItems() { comboBoxCell()->removeAllItems(); }
    int numberOfItems() const { return comboBoxCell()->numberOfItems(); }
    QVariant itemObjectValueAtIndex(int index) const { return comboBoxCell()->itemObjectValueAtIndex(index); }
    int indexOfSelectedItem() const { return comboBoxCell()->indexOfSelectedItem(); }
    void selectItemAtIndex(int index) { comboBoxCell()->selectItemAtIndex(index); }
    bool usesDataSource() const { return comboBoxCell()->usesDataSource(); }
    void setUsesDataSource(bool on) { comboBoxCell()->setUsesDataSource(on); }
    ComboBoxDataSource *dataSource() const { return comboBoxCell()->dataSource(); }
    void setDataSource(ComboBoxDataSource *source) { comboBoxCell()->setDataSource(source); }
    bool completes() const { return comboBoxCell()->completes(); }
    void setCompletes(bool on) { comboBoxCell()->setCompletes(on); }

    bool acceptsFirstResponder() const override { return isEnabled(); }
    void mouseDown(const Event &event) override;

    // Pops the list up under the field; answers whether an item was chosen.
    bool popUpList();

    void fieldEditorTextDidChange(FieldEditor &editor) override;
    void fieldEditorDidEndEditing(FieldEditor &editor, const QString &text, TextMovement movement) override;

private:
    int m_typedLength = 0;
};

} // namespace platform
