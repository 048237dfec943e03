#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

// One element of a parsed reply: its name, its attributes in document order and its child elements in
// document order. Replies come from the network, so parsing refuses document type declarations and keeps
// to limits on size, depth and element count; anything beyond them is an error, never a partial tree.
class XmlElement
{
public:
    struct Limits
    {
        qsizetype maxBytes = 16 * 1024 * 1024;
        int maxDepth = 64;
        qsizetype maxElements = 200000;
    };

    using Attribute = QPair<QString, QString>;

    // The root element of the document, or null with the reason in `error`.
    static std::shared_ptr<XmlElement> parse(const QByteArray &document, QString *error = nullptr);
    static std::shared_ptr<XmlElement> parse(const QByteArray &document, const Limits &limits, QString *error);

    QString name() const { return m_name; }
    const QList<Attribute> &attributes() const { return m_attributes; }
    const QList<std::shared_ptr<XmlElement>> &children() const { return m_children; }

    // The value of the first attribute with this exact name; null when absent.
    QString attribute(const QString &name) const;
    // Names compared without regard to case.
    bool hasName(const QString &name) const { return m_name.compare(name, Qt::CaseInsensitive) == 0; }
    // The first child element with this exact name, or null.
    std::shared_ptr<XmlElement> firstChildNamed(const QString &name) const;

    void setName(const QString &name) { m_name = name; }
    void addAttribute(const QString &name, const QString &value) { m_attributes.append({name, value}); }
    void addChild(const std::shared_ptr<XmlElement> &child) { m_children.append(child); }

private:
    QString m_name;
    QList<Attribute> m_attributes;
    QList<std::shared_ptr<XmlElement>> m_children;
};
