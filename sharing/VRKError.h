#pragma once

#include <QString>

class XmlElement;

// One "error" of a failed reply: the field or condition it names and the offending value.
class VRKError
{
public:
    VRKError() = default;
    // Reads an element named "error" (the reader passes no other).
    explicit VRKError(const XmlElement &element);

    QString name() const { return m_name; }
    QString value() const { return m_value; }

private:
    QString m_name;
    QString m_value;
};
