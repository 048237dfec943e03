#pragma once

#include <QSizeF>

namespace platform {
class FieldEditor;
}

// The white-on-grey look that a HUD window gives its field editor: white text and caret on grey 0.3 at
// 0.9, the selection in that same grey, "LucidaGrande" at the font size, and a text inset that stays as
// it was set when the editor was made.
class HUDTextView
{
public:
    static constexpr double DefaultFontSize = 11.0;

    explicit HUDTextView(platform::FieldEditor *editor, const QSizeF &inset = QSizeF());

    platform::FieldEditor *editor() const { return m_editor; }
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size) { m_fontSize = size; }
    QSizeF textContainerInset() const { return m_inset; }

    // Puts the look on the editor (again after someone else restyled it).
    void applyLook();

private:
    platform::FieldEditor *m_editor;
    QSizeF m_inset;
    double m_fontSize = DefaultFontSize;
};
