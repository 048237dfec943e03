/*
 * Styles the line edit behind a field editor, and does nothing while there is no editor or line
 * edit.
 */
#include "HUDTextView.h"

#include "HUDPieces.h"

#include <FieldEditor.h>
#include <View.h>

#include <QLineEdit>
#include <cmath>

HUDTextView::HUDTextView(platform::FieldEditor *editor, const QSizeF &inset)
    : m_editor(editor)
    , m_inset(inset)
{ }

void HUDTextView::applyLook()
{
    QLineEdit *line = m_editor ? m_editor->lineEdit() : nullptr;
    if (!line)
        return;
    line->setStyleSheet(
        QStringLiteral("QLineEdit { color: white; background: rgba(77, 77, 77, 230); border: none;"
                       " selection-color: white; selection-background-color: rgba(77, 77, 77, 230); }"));
    line->setFont(hud::font(m_fontSize).qfont());
    // The margins take whole numbers, so the inset is rounded: 2.5 becomes 3, used alike on
    // opposite sides.
    const int dx = int(std::lround(m_inset.width())), dy = int(std::lround(m_inset.height()));
    line->setTextMargins(dx, dy, dx, dy);
}
