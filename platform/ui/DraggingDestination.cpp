/*
 * Collects the pasteboard types a drop target accepts, adding to earlier ones and skipping
 * duplicates.
 */
#include "DraggingDestination.h"

namespace platform {

void DraggingDestination::registerForDraggedTypes(const QStringList &types)
{
    for (const QString &type : types) {
        if (!m_draggedTypes.contains(type))
            m_draggedTypes.append(type);
    }
}

} // namespace platform
