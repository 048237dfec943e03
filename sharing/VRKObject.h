#pragma once

#include "Codable.h"
#include "OrderedSet.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class Record;
class VRKRequest;
class VRKUser;
class XmlElement;

// What the web service knows of one library record: the identifier the service gave it, a sync date and
// what a reply carried that the record does not understand (kept for diagnostics only). The kinds of
// record build the requests that concern them and register in the lookup table once they have an
// identifier.
using TextSet = platform::OrderedSet<QString>;

class VRKObject : public platform::Codable, public std::enable_shared_from_this<VRKObject>
{
public:
    VRKObject();

    // Null until a reply names the record.
    QString vrkId() const { return m_vrkId; }
    virtual void setVrkId(const QString &vrkId);
    bool hasVrkId() const { return !m_vrkId.isEmpty(); }
    QDateTime syncDate() const { return m_syncDate; }
    void setSyncDate(const QDateTime &date) { m_syncDate = date; }
    const QVariantMap &unknownData() const { return m_unknownData; }

    // Takes over the other record's identifier (through setVrkId, so it registers).
    virtual void copyDataFrom(const VRKObject &other);
    // Sets "api_sig" to the request's signature and returns the request.
    static std::shared_ptr<VRKRequest> signRequest(const std::shared_ptr<VRKRequest> &request);
    virtual QString description() const;

    QString className() const override { return QStringLiteral("VRKObject"); }
    QStringList classChain() const override;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

protected:
    // The "id" attribute, then every attribute in document order: `recognise` takes the ones it knows
    // (name compared without regard to case by the callee); every other one, "id" included, is kept.
    void readAttributes(const XmlElement &element,
                        const std::function<bool(const QString &, const QString &)> &recognise);
    // A child the record does not know, kept under "<name>_<position>".
    void keepUnknownChild(const XmlElement &child, int position);
    static QString descriptionOf(const QString &kind, const QString &vrkId, const QVariantMap &fields);

    // The library record a mirror stands for: its identifier under `idKey` (archives of the newer layout)
    // or the record itself under `recordKey` (the older layout).
    static void encodeLibraryRecord(platform::KeyedArchiver &coder, const std::shared_ptr<Record> &record,
                                    const QString &idKey);
    template<class T>
    static std::shared_ptr<T> decodeLibraryRecord(platform::KeyedUnarchiver &coder, const QString &idKey,
                                                  const QString &recordKey)
    {
        return std::dynamic_pointer_cast<T>(decodeLibraryRecordOfKeys(coder, idKey, recordKey));
    }
    // A new request for the command with the envelope of the records' commands: "api_key", "command",
    // then the owner's "requester_id" and "user_key".
    static std::shared_ptr<VRKRequest> newCommand(const QString &command, const std::shared_ptr<VRKUser> &owner);
    // Adds "response_type" = "xml-short" and signs.
    static std::shared_ptr<VRKRequest> finishCommand(const std::shared_ptr<VRKRequest> &request);
    // A set of texts: written when present (or, with `skipEmpty`, when not empty); absent when not stored.
    static void encodeTextSet(platform::KeyedArchiver &coder, const std::optional<TextSet> &set, const QString &key,
                              bool skipEmpty = false);
    static std::optional<TextSet> decodeTextSet(platform::KeyedUnarchiver &coder, const QString &key);
    // Text attributes compared by name without regard to case.
    static bool isNamed(const QString &name, const char *expected)
    {
        return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
    }

private:
    static std::shared_ptr<Record> decodeLibraryRecordOfKeys(platform::KeyedUnarchiver &coder, const QString &idKey,
                                                             const QString &recordKey);

private:
    QString m_vrkId;
    QDateTime m_syncDate;
    QVariantMap m_unknownData;
};

Q_DECLARE_METATYPE(std::shared_ptr<XmlElement>)
