// kxarchive: looks into keyed archives.
//
//   kxarchive dump FILE          prints the decoded object graph as JSON
//   kxarchive roundtrip IN OUT   decodes IN and writes it again as XML to OUT
//
// No class is registered here, so every classed object is read into a placeholder that keeps its fields:
// the dump shows each object as its class name and its keys, and the round trip writes them back as read.
// An object that is reached more than once is shown in full the first time ("$id") and as a reference
// ("$ref") after that; values (texts, lists, dictionaries) are shown in full at every reference, and the
// whole dump is held to a size in proportion to the file's, so that entries that share one another many
// times over end with an error instead of filling the memory. A malformed file, or one whose dump would be
// too large, gives one line saying what is wrong and exit status 1.
#include "ToolUsage.h"

#include "ArchivePlaceholder.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <cstdio>
#include <new>
#include <unordered_map>

namespace {

using platform::ArchivePlaceholder;

class JsonDumper
{
public:
    // At most about `budget` bytes of JSON are made; past that every value is null and exhausted() is set.
    explicit JsonDumper(qint64 budget)
        : m_budget(budget)
    { }

    bool exhausted() const { return m_budget < 0; }

    QJsonValue value(const QVariant &v)
    {
        if (!spend(v))
            return QJsonValue::Null;
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            return QJsonValue::Null;
        case QMetaType::QString:
            return v.toString();
        case QMetaType::Bool:
            return v.toBool();
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return v.toLongLong();
        case QMetaType::Double:
            return std::isfinite(v.toDouble()) ? QJsonValue(v.toDouble()) : QJsonValue(v.toString());
        case QMetaType::QByteArray:
            return QJsonObject {{"$data", QString::fromLatin1(v.toByteArray().toBase64())}};
        case QMetaType::QDateTime:
            return QJsonObject {{"$date", v.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
        case QMetaType::QVariantList:
            return list(v.toList());
        case QMetaType::QVariantMap: {
            QJsonObject object;
            const QVariantMap map = v.toMap();
            for (auto it = map.cbegin(); it != map.cend() && !exhausted(); ++it)
                object.insert(it.key(), value(it.value()));
            return object;
        }
        default:
            break;
        }
        const QMetaType type = v.metaType();
        if (type == QMetaType::fromType<platform::ArchivedSet>())
            return QJsonObject {{"$set", list(v.value<platform::ArchivedSet>().objects)}};
        if (type == QMetaType::fromType<platform::ArchivedCountedSet>()) {
            const auto set = v.value<platform::ArchivedCountedSet>();
            QJsonArray members;
            for (qsizetype i = 0; i < set.objects.size() && !exhausted(); ++i)
                members.append(QJsonObject {{"object", value(set.objects[i])}, {"count", set.counts.value(i)}});
            return QJsonObject {{"$countedSet", members}};
        }
        if (type == QMetaType::fromType<platform::ArchivedDictionary>()) {
            const auto dict = v.value<platform::ArchivedDictionary>();
            QJsonArray pairs;
            for (qsizetype i = 0; i < dict.keys.size() && !exhausted(); ++i)
                pairs.append(QJsonArray {value(dict.keys[i]), value(dict.values.value(i))});
            return QJsonObject {{"$dictionary", pairs}};
        }
        if (type == QMetaType::fromType<platform::CodablePtr>())
            return object(v.value<platform::CodablePtr>());
        return QJsonValue(QString::fromLatin1(type.name()));
    }

    QJsonObject fields(const ArchivePlaceholder &placeholder)
    {
        QJsonObject result;
        for (const auto &field : placeholder.fields()) {
            if (exhausted())
                break;
            result.insert(field.key, fieldValue(field.value));
        }
        return result;
    }

private:
    // Charges the value's own share of the output: a few bytes of punctuation and its text or data.
    bool spend(const QVariant &v)
    {
        qint64 bytes = 8;
        if (v.typeId() == QMetaType::QString)
            bytes += static_cast<const QString *>(v.constData())->size();
        else if (v.typeId() == QMetaType::QByteArray)
            bytes += static_cast<const QByteArray *>(v.constData())->size() * 4 / 3;
        m_budget -= bytes;
        return !exhausted();
    }

    QJsonArray list(const QVariantList &values)
    {
        QJsonArray array;
        for (qsizetype i = 0; i < values.size() && !exhausted(); ++i)
            array.append(value(values[i]));
        return array;
    }

    QJsonValue fieldValue(const ArchivePlaceholder::Value &v)
    {
        if (v.kind != ArchivePlaceholder::Value::InlineArray)
            return value(v.value);
        QJsonArray array;
        for (const auto &element : v.elements) {
            if (exhausted())
                break;
            array.append(fieldValue(element));
        }
        return array;
    }

    QJsonValue object(const platform::CodablePtr &codable)
    {
        if (!codable)
            return QJsonValue::Null;
        auto seen = m_ids.find(codable.get());
        if (seen != m_ids.end())
            return QJsonObject {{"$ref", seen->second}};
        const int id = int(m_ids.size()) + 1;
        m_ids.emplace(codable.get(), id);
        QJsonObject result {{"$class", codable->className()}, {"$id", id}};
        if (auto placeholder = std::dynamic_pointer_cast<ArchivePlaceholder>(codable))
            result.insert("fields", fields(*placeholder));
        return result;
    }

    std::unordered_map<const platform::Codable *, int> m_ids;
    qint64 m_budget = 0;
};

// The dump of a file may be this many times its size (plus a little for the smallest files).
constexpr qint64 kDumpBytesPerFileByte = 32;
constexpr qint64 kDumpBytesOverhead = 1 << 20;

int fail(const QString &message)
{
    std::fprintf(stderr, "kxarchive: %s\n", qPrintable(message.simplified()));
    return 1;
}

// The archive's top level read like an object, so that its keys come back exactly as stored.
bool readTop(const QString &path, ArchivePlaceholder &top, QString &error, qint64 *fileBytes = nullptr)
{
    QByteArray bytes;
    if (!platform::readWholeFile(path, bytes, &error))
        return false;
    if (fileBytes)
        *fileBytes = bytes.size();
    platform::KeyedUnarchiver unarchiver(bytes);
    if (!unarchiver.hasError())
        top.initWithCoder(unarchiver);
    error = unarchiver.errorString();
    return !unarchiver.hasError();
}

int dump(const QString &path)
{
    ArchivePlaceholder top(QStringLiteral("$top"), {});
    QString error;
    qint64 fileBytes = 0;
    if (!readTop(path, top, error, &fileBytes))
        return fail(QStringLiteral("%1: %2").arg(path, error));
    const qint64 budget = kDumpBytesPerFileByte * fileBytes + kDumpBytesOverhead;
    JsonDumper dumper(budget);
    const QJsonObject dumped = dumper.fields(top);
    if (dumper.exhausted())
        return fail(QStringLiteral("%1: its entries refer to one another so often that the dump would pass %2 MB")
                        .arg(path)
                        .arg(budget >> 20));
    std::fputs(QJsonDocument(dumped).toJson(QJsonDocument::Indented).constData(), stdout);
    return 0;
}

int roundtrip(const QString &in, const QString &out)
{
    ArchivePlaceholder top(QStringLiteral("$top"), {});
    QString error;
    if (!readTop(in, top, error))
        return fail(QStringLiteral("%1: %2").arg(in, error));
    platform::KeyedArchiver archiver;
    top.encodeWithCoder(archiver);
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly) || !archiver.finishEncoding(file) || !file.commit())
        return fail(
            QStringLiteral("%1: %2").arg(out, archiver.hasError() ? archiver.errorString() : file.errorString()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (const int answered = answerUsage(argc, argv, "kxarchive dump FILE | kxarchive roundtrip IN OUT"); answered >= 0)
        return answered;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 3 && args[1] == QLatin1String("dump"))
            return dump(args[2]);
        if (args.size() == 4 && args[1] == QLatin1String("roundtrip"))
            return roundtrip(args[2], args[3]);
    } catch (const std::bad_alloc &) {
        return fail(QStringLiteral("%1: there is not enough memory to read it").arg(args.value(2)));
    }
    std::fprintf(stderr, "usage: kxarchive dump FILE\n       kxarchive roundtrip IN OUT\n");
    return 2;
}
