/*
 * Copies the name and value attributes of one error element into plain texts.
 */
#include "VRKError.h"

#include "XmlElement.h"

VRKError::VRKError(const XmlElement &element)
{
    Q_ASSERT_X(element.hasName(QStringLiteral("error")), "VRKError", "element is named error");
    m_name = element.attribute(QStringLiteral("name"));
    m_value = element.attribute(QStringLiteral("value"));
}
