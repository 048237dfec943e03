#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QMimeData;

namespace platform {

// A pasteboard: named types, each holding a property list or a string, carried in QMimeData.
//
// The program's private types ("KXPhotoPboardType" and the like) travel as a binary property list under a
// private MIME type; file names travel as file URLs ("text/uri-list") and strings as "text/plain", so that
// other programs can read and drop them. Reading is defensive: the data may come from any program, so a
// private type answers a property list of the expected shape or nothing.
class Pasteboard
{
public:
    // The grids' private types: each an array of record identifiers (numbers).
    static const QString photoType; // "KXPhotoPboardType"
    static const QString boxType; // "KXBoxPboardType"
    static const QString tagType; // "KXTagPboardType"
    // An array of absolute paths of local files.
    static const QString filenamesType; // "NSFilenamesPboardType"
    static const QString stringType; // "NSStringPboardType"

    // Incoming property lists larger than this are refused.
    static constexpr qint64 maxPropertyListBytes = 16 * 1024 * 1024;

    // A private, empty pasteboard (the one a drag carries).
    Pasteboard();
    // A pasteboard over data received from elsewhere (a drop); the data is copied.
    explicit Pasteboard(const QMimeData *data);
    ~Pasteboard();
    Pasteboard(const Pasteboard &) = delete;
    Pasteboard &operator=(const Pasteboard &) = delete;

    // The pasteboard on the system clipboard.
    static Pasteboard &general();

    // Empties the pasteboard and declares the types that may be set. Answers the new change count.
    int declareTypes(const QStringList &types);
    int changeCount() const { return m_changeCount; }

    // Setting fails (answers false and changes nothing) for an undeclared type or a value the type cannot hold.
    bool setPropertyList(const QVariant &propertyList, const QString &type);
    bool setString(const QString &string, const QString &type);

    // The types that hold data, in declaration order.
    QStringList types() const;
    // The first of the given types the pasteboard holds, or an empty string.
    QString availableTypeFromArray(const QStringList &types) const;

    // An invalid QVariant when the type is absent or its data is malformed.
    QVariant propertyListForType(const QString &type) const;
    QString stringForType(const QString &type) const;

    // The local files of the file names type as the system names them: the bytes of each path, which need not be
    // UTF-8 (a file manager percent-encodes any byte). A path holding NUL names no file and is left out.
    QList<QByteArray> localFileNames() const;

    // The MIME type a pasteboard type travels under.
    static QString mimeTypeForType(const QString &type);

    // A copy of the contents, for handing to QDrag or QClipboard.
    std::unique_ptr<QMimeData> copyMimeData() const;

private:
    const QMimeData &contents() const;
    void publish();
    bool isDeclared(const QString &type) const { return m_declared.contains(type); }

    bool m_isGeneral = false;
    int m_changeCount = 0;
    QStringList m_declared;
    std::unique_ptr<QMimeData> m_data;
};

} // namespace platform
