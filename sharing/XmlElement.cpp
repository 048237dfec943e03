/*
 * Builds an element tree from a reply with a streaming reader, checking the size before reading
 * and the depth and count as each element opens. A stack holds the path of open elements, so its
 * last entry is the parent of the next one to open. Every failure drops the tree and returns null,
 * with a reason if the caller asked for one. Text between elements is not kept.
 */
#include "XmlElement.h"

#include <QXmlStreamReader>

namespace {

std::shared_ptr<XmlElement> fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return nullptr;
}

} // namespace

std::shared_ptr<XmlElement> XmlElement::parse(const QByteArray &document, QString *error)
{
    return parse(document, Limits(), error);
}

std::shared_ptr<XmlElement> XmlElement::parse(const QByteArray &document, const Limits &limits, QString *error)
{
    if (document.size() > limits.maxBytes)
        return fail(error, QStringLiteral("reply too large (%1 bytes)").arg(document.size()));

    QXmlStreamReader reader(document);
    std::shared_ptr<XmlElement> root;
    QList<std::shared_ptr<XmlElement>> stack;
    qsizetype elements = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return fail(error, QStringLiteral("document type declarations are not accepted"));
        case QXmlStreamReader::EntityReference:
            return fail(error, QStringLiteral("unknown entity reference"));
        case QXmlStreamReader::StartElement: {
            // The stack does not yet hold the new element: with the default limit of 64, the 64th
            // level finds 63 open and passes, while the 65th finds 64 and is refused.
            if (stack.size() >= limits.maxDepth)
                return fail(error, QStringLiteral("reply nested deeper than %1 elements").arg(limits.maxDepth));
            if (++elements > limits.maxElements)
                return fail(error, QStringLiteral("reply holds more than %1 elements").arg(limits.maxElements));
            auto element = std::make_shared<XmlElement>();
            // name() drops a namespace prefix, whereas qualifiedName() below keeps it: an element
            // a:tag with an attribute b:id is stored as "tag" with "b:id".
            element->m_name = reader.name().toString();
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                element->m_attributes.append({attribute.qualifiedName().toString(), attribute.value().toString()});
            if (stack.isEmpty())
                root = element;
            else
                stack.last()->m_children.append(element);
            stack.append(element);
            break;
        }
        case QXmlStreamReader::EndElement:
            stack.removeLast();
            break;
        default:
            break;
        }
    }
    // atEnd() also turns true on an error, so malformed or cut-off input leaves the loop like a
    // finished document. Without this check a partial tree would be returned.
    if (reader.hasError())
        return fail(error, reader.errorString());
    if (!root)
        return fail(error, QStringLiteral("reply holds no element"));
    return root;
}

QString XmlElement::attribute(const QString &name) const
{
    // An attribute that is present but empty comes back as a non-null empty string, so isNull() on
    // the result means that it is absent.
    for (const Attribute &attribute : m_attributes)
        if (attribute.first == name)
            return attribute.second.isNull() ? QStringLiteral("") : attribute.second;
    return QString();
}

std::shared_ptr<XmlElement> XmlElement::firstChildNamed(const QString &name) const
{
    for (const auto &child : m_children)
        if (child->m_name == name)
            return child;
    return nullptr;
}
