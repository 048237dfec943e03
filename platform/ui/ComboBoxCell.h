#pragma once

#include "TextFieldCell.h"

#include <QVariantList>

namespace platform {

class ComboBox;

// Where a combo box takes its items from when it uses a data source.
class ComboBoxDataSource
{
public:
    virtual ~ComboBoxDataSource() = default;
    virtual int numberOfItemsInComboBox(ComboBox *) { return 0; }
    virtual QVariant comboBoxObjectValueForItemAtIndex(ComboBox *, int) { return QVariant(); }
    // The completion for typed text; empty for none.
    virtual QString comboBoxCompletedString(ComboBox *, const QString &) { return QString(); }
};

// The cell of a combo box: a text field cell with a list of items (its own, or a data source's) that the
// user can pick from, and completion of typed text from that list when completes() is on.
class ComboBoxCell : public TextFieldCell
{
public:
    static constexpr qreal buttonWidth = 18.0;

    explicit ComboBoxCell(const QString &text = QString());

    // --- Items
    QVariantList objectValues() const { return m_items; }
    void addItemWithObjectValue(const QVariant &value);
    void addItemsWithObjectValues(const QVariantList &values);
    void insertItemWithObjectValue(const QVariant &value, int index);
    void removeItemAtIndex(int index);
    void removeAllItems();
    int numberOfItems() const;
    QVariant itemObjectValueAtIndex(int index) const;
    int indexOfItemWithObjectValue(const QVariant &value) const;

    bool usesDataSource() const { return m_usesDataSource; }
    void setUsesDataSource(bool on) { m_usesDataSource = on; }
    ComboBoxDataSource *dataSource() const { return m_dataSource; }
    // Not owned.
    void setDataSource(ComboBoxDataSource *source) { m_dataSource = source; }

    int indexOfSelectedItem() const { return m_selected; }
    // Takes the item's value as the cell's value; -1 clears the selection only.
    void selectItemAtIndex(int index);

    // --- Completion
    bool completes() const { return m_completes; }
    void setCompletes(bool on) { m_completes = on; }
    // The first item (in list order) that begins with the typed text, whole; empty when none does. With a
    // data source the source answers.
    virtual QString completedString(const QString &typed) const;

    QRectF titleRectForBounds(const QRectF &bounds) const override;
    QRectF buttonRectForBounds(const QRectF &bounds) const;
    void drawWithFrame(const QRectF &frame, View *controlView) override;

private:
    ComboBox *comboBox() const;

    QVariantList m_items;
    bool m_usesDataSource = false;
    ComboBoxDataSource *m_dataSource = nullptr;
    int m_selected = -1;
    bool m_completes = false;
};

} // namespace platform
