#pragma once

#include "Codable.h"

#include <QVariant>

#include <vector>

namespace platform {

class PlistXmlWriter;

// An object of a class this program does not know, read from an archive. It keeps the class description
// and every field as it was stored, and writes them back unchanged, so reading and writing an archive
// never loses what a newer or foreign writer put into it.
class ArchivePlaceholder : public Codable
{
public:
    // A stored field value: a scalar written in the object's dictionary itself, a reference to another
    // archive value (decoded), or an inline array of either.
    struct Value
    {
        enum Kind { Inline, Reference, InlineArray };
        Kind kind = Inline;
        QVariant value;
        std::vector<Value> elements;
    };
    struct Field
    {
        QString key; // as stored, "$" escaping included
        Value value;
    };

    ArchivePlaceholder(QString className, QStringList classChain);

    QString className() const override { return m_className; }
    QStringList classChain() const override { return m_classChain; }
    void encodeWithCoder(KeyedArchiver &coder) const override;
    void initWithCoder(KeyedUnarchiver &coder) override;

    const std::vector<Field> &fields() const { return m_fields; }

private:
    Value readValue(KeyedUnarchiver &coder, quint32 node);
    void writeValue(KeyedArchiver &coder, const Value &value) const;
    static void writeInlineScalar(PlistXmlWriter &w, const QVariant &value);

    QString m_className;
    QStringList m_classChain;
    std::vector<Field> m_fields;
};

} // namespace platform
