#pragma once

#include "ActionCell.h"

#include <QColor>

namespace platform {

// The cell of a text field: one line of plain text, editable or only selectable, with an optional bezel,
// background and placeholder (drawn grey while the field is empty).
class TextFieldCell : public ActionCell
{
public:
    enum BezelStyle { SquareBezelStyle, RoundedBezelStyle };

    explicit TextFieldCell(const QString &text = QString());

    QString placeholderString() const { return m_placeholder; }
    void setPlaceholderString(const QString &text);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &colour);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &colour);
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool on);
    BezelStyle bezelStyle() const { return m_bezelStyle; }
    void setBezelStyle(BezelStyle style);
    // Whether ending the editing in any way (not only by Return) sends the action.
    bool sendsActionOnEndEditing() const { return m_sendsActionOnEndEditing; }
    void setSendsActionOnEndEditing(bool on) { m_sendsActionOnEndEditing = on; }

    // What the cell shows as text; subclasses show their value otherwise (tokens, say).
    virtual QString displayString() const { return stringValue(); }

    void drawWithFrame(const QRectF &frame, View *controlView) override;
    void drawInteriorWithFrame(const QRectF &frame, View *controlView) override;

    // Set by the field while its field editor lies over the cell: the text is then the editor's to show.
    void setShowsEditor(bool on);

private:
    QString m_placeholder;
    QColor m_textColor = Qt::black;
    QColor m_backgroundColor = Qt::white;
    bool m_drawsBackground = true;
    BezelStyle m_bezelStyle = SquareBezelStyle;
    bool m_sendsActionOnEndEditing = false;
    bool m_showsEditor = false;
};

} // namespace platform
