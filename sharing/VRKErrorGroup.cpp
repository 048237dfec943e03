/*
 * Reads the type and message of an errors element and turns its error children, in document order,
 * into VRKError values, passing over children of other names.
 */
#include "VRKErrorGroup.h"

#include "XmlElement.h"

VRKErrorGroup::VRKErrorGroup(const XmlElement &element)
{
    Q_ASSERT_X(element.hasName(QStringLiteral("errors")), "VRKErrorGroup", "element is named errors");
    m_type = element.attribute(QStringLiteral("type"));
    m_message = element.attribute(QStringLiteral("msg"));
    QList<VRKError> errors;
    for (const auto &child : element.children())
        if (child->name() == QLatin1String("error"))
            errors.append(VRKError(*child));
    if (!errors.isEmpty())
        m_errors = errors;
}
