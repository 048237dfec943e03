#pragma once

#include "VRKError.h"

#include <QList>
#include <QString>

#include <optional>

class XmlElement;

// An "errors" element of a reply: its type, its message and the errors it holds.
class VRKErrorGroup
{
public:
    VRKErrorGroup() = default;
    // Reads an element named "errors" (the reader passes no other).
    explicit VRKErrorGroup(const XmlElement &element);

    QString type() const { return m_type; }
    QString message() const { return m_message; }
    // Absent when the group holds no "error" element.
    const std::optional<QList<VRKError>> &errors() const { return m_errors; }

private:
    QString m_type;
    QString m_message;
    std::optional<QList<VRKError>> m_errors;
};
