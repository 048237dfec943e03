#include "Pasteboard.h"

#include "IntegerValue.h"

#include "PropertyList.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace platform {

const QString Pasteboard::photoType = QStringLiteral("KXPhotoPboardType");
const QString Pasteboard::boxType = QStringLiteral("KXBoxPboardType");
const QString Pasteboard::tagType = QStringLiteral("KXTagPboardType");
const QString Pasteboard::filenamesType = QStringLiteral("NSFilenamesPboardType");
const QString Pasteboard::stringType = QStringLiteral("NSStringPboardType");

namespace {

const QString privatePrefix = QStringLiteral("application/x-corvane-pboard.");
const QString uriListMime = QStringLiteral("text/uri-list");
const QString textMime = QStringLiteral("text/plain");

bool isIdentifierType(const QString &type)
{
    return type == Pasteboard::photoType || type == Pasteboard::boxType || type == Pasteboard::tagType;
}

bool isNumber(const QVariant &value)
{
    return platform::isNumberValue(value) && std::isfinite(value.toDouble());
}

// Record identifiers: an array of numbers, nothing else.
bool isIdentifierArray(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList list = value.toList();
    return std::all_of(list.begin(), list.end(), isNumber);
}

// File names: an array of absolute paths.
bool isFilenameArray(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return false;
    const QVariantList list = value.toList();
    return std::all_of(list.begin(), list.end(), [](const QVariant &entry) {
        return entry.typeId() == QMetaType::QString && QDir::isAbsolutePath(entry.toString());
    });
}

QString typeForMimeType(const QString &mime)
{
    if (mime.startsWith(privatePrefix))
        return mime.mid(privatePrefix.size());
    if (mime == uriListMime)
        return Pasteboard::filenamesType;
    if (mime == textMime)
        return Pasteboard::stringType;
    return {};
}

// A file URL names a file of this computer when it names no host, or this one.
bool isOnThisComputer(const QUrl &url)
{
    const QString host = url.host();
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

QList<QByteArray> localFileNamesIn(const QMimeData &data)
{
    QList<QByteArray> names;
    for (const QUrl &url : data.urls()) {
        // Only local files can be opened by name; anything else dropped on us is not a file name. A file of
        // another computer must not be taken for the local file of the same path.
        if (!url.isLocalFile() || !isOnThisComputer(url))
            continue;
        // The path's own bytes: decoding them as UTF-8 would turn a name that is not into another name.
        const QByteArray name = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (!name.isEmpty() && !name.contains('\0'))
            names.append(name);
    }
    return names;
}

QVariant localFilePaths(const QMimeData &data)
{
    QVariantList paths;
    for (const QByteArray &name : localFileNamesIn(data))
        paths.append(QFile::decodeName(name));
    return paths.isEmpty() ? QVariant() : QVariant(paths);
}

} // namespace

Pasteboard::Pasteboard()
    : m_data(std::make_unique<QMimeData>())
{ }

Pasteboard::Pasteboard(const QMimeData *data)
    : m_data(std::make_unique<QMimeData>())
{
    if (!data)
        return;
    for (const QString &format : data->formats())
        m_data->setData(format, data->data(format));
}

Pasteboard::~Pasteboard() = default;

Pasteboard &Pasteboard::general()
{
    static Pasteboard pasteboard;
    pasteboard.m_isGeneral = true;
    return pasteboard;
}

QString Pasteboard::mimeTypeForType(const QString &type)
{
    if (type == filenamesType)
        return uriListMime;
    if (type == stringType)
        return textMime;
    return privatePrefix + type;
}

int Pasteboard::declareTypes(const QStringList &types)
{
    m_declared = types;
    m_data = std::make_unique<QMimeData>();
    publish();
    return ++m_changeCount;
}

bool Pasteboard::setPropertyList(const QVariant &propertyList, const QString &type)
{
    if (!isDeclared(type))
        return false;
    if (type == filenamesType) {
        if (!isFilenameArray(propertyList))
            return false;
        QList<QUrl> urls;
        for (const QVariant &path : propertyList.toList())
            urls.append(QUrl::fromLocalFile(path.toString()));
        m_data->setUrls(urls);
    } else if (type == stringType) {
        if (propertyList.typeId() != QMetaType::QString)
            return false;
        m_data->setText(propertyList.toString());
    } else {
        if (isIdentifierType(type) && !isIdentifierArray(propertyList))
            return false;
        const QByteArray bytes = PropertyList::toBinary(propertyList);
        if (bytes.isEmpty())
            return false;
        m_data->setData(mimeTypeForType(type), bytes);
    }
    publish();
    return true;
}

bool Pasteboard::setString(const QString &string, const QString &type)
{
    return setPropertyList(string, type);
}

QStringList Pasteboard::types() const
{
    QStringList found;
    for (const QString &format : contents().formats()) {
        const QString type = typeForMimeType(format);
        if (!type.isEmpty() && !found.contains(type))
            found.append(type);
    }
    // Declared types first, in their order; types put there by other programs after them.
    std::stable_sort(found.begin(), found.end(), [this](const QString &a, const QString &b) {
        const auto rank = [this](const QString &t) {
            const qsizetype index = m_declared.indexOf(t);
            return index < 0 ? m_declared.size() : index;
        };
        return rank(a) < rank(b);
    });
    return found;
}

QString Pasteboard::availableTypeFromArray(const QStringList &types) const
{
    const QStringList held = this->types();
    for (const QString &type : types) {
        if (held.contains(type))
            return type;
    }
    return {};
}

QVariant Pasteboard::propertyListForType(const QString &type) const
{
    const QMimeData &data = contents();
    if (type == filenamesType)
        return localFilePaths(data);
    if (type == stringType)
        return data.hasText() ? QVariant(data.text()) : QVariant();

    const QByteArray bytes = data.data(mimeTypeForType(type));
    if (bytes.isEmpty() || bytes.size() > maxPropertyListBytes)
        return {};
    PropertyList::Limits limits;
    limits.maxBytes = maxPropertyListBytes;
    limits.maxDepth = 32;
    const QVariant value = PropertyList::fromData(bytes, nullptr, nullptr, limits);
    if (!value.isValid() || (isIdentifierType(type) && !isIdentifierArray(value)))
        return {};
    return value;
}

QList<QByteArray> Pasteboard::localFileNames() const
{
    return localFileNamesIn(contents());
}

QString Pasteboard::stringForType(const QString &type) const
{
    const QVariant value = propertyListForType(type);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

std::unique_ptr<QMimeData> Pasteboard::copyMimeData() const
{
    auto copy = std::make_unique<QMimeData>();
    const QMimeData &data = contents();
    for (const QString &format : data.formats())
        copy->setData(format, data.data(format));
    return copy;
}

const QMimeData &Pasteboard::contents() const
{
    if (m_isGeneral) {
        // Another program may own the clipboard by now; always read what is there.
        if (const QMimeData *data = QGuiApplication::clipboard()->mimeData())
            return *data;
        static const QMimeData empty;
        return empty;
    }
    return *m_data;
}

void Pasteboard::publish()
{
    if (!m_isGeneral)
        return;
    auto copy = std::make_unique<QMimeData>();
    for (const QString &format : m_data->formats())
        copy->setData(format, m_data->data(format));
    QGuiApplication::clipboard()->setMimeData(copy.release());
}

} // namespace platform
