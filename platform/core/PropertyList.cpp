/*
 * Converts property lists between bytes or files and QVariant trees. Reading goes from file bytes
 * to a PlistTape, a flat array of nodes, and from there by recursion to QVariants. Writing walks
 * the QVariant tree, either straight into PlistXmlWriter for XML or into a libplist tree that is
 * then serialized for the binary form. The two writing walks accept their values by the same
 * scheme, so a type added to one needs its counterpart in the other. Failures come back as an
 * invalid QVariant, an empty array or false, with the reason in the optional error string.
 */
#include "PropertyList.h"

#include "Dates.h"
#include "PlistTape.h"
#include "PlistXmlWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <plist/plist.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The fixed context lets the free functions here share one set of translations with the class.
QString tr(const char *text)
{
    return QCoreApplication::translate("PropertyList", text);
}

// Builds the value at a tape index together with everything below it. Children start right after
// their container, and the container's next is the first index past its whole subtree, so it ends
// the loop. An array at 3 with next 6 and two one-node children visits 4 and 5.
QVariant toVariant(const PlistTape &tape, quint32 index)
{
    const PlistTape::Node &n = tape.node(index);
    switch (n.type) {
    // Null becomes an invalid QVariant, which the writers below refuse.
    case PlistTape::Null:
        return {};
    case PlistTape::Bool:
        return n.b;
    case PlistTape::Integer:
        // The unsigned flag picks quint64, so that values above the signed range keep their
        // magnitude.
        return n.isUnsigned ? QVariant(n.u) : QVariant(n.i);
    case PlistTape::Real:
        return n.d;
    case PlistTape::Date:
        return dateFromSecondsSinceReferenceDate(n.d);
    case PlistTape::String:
        return tape.string(n);
    case PlistTape::Data:
        return tape.data(n);
    case PlistTape::Uid:
        return QVariant::fromValue(Uid {n.u});
    case PlistTape::Array: {
        QVariantList list;
        list.reserve(n.count);
        for (quint32 i = index + 1; i < n.next; i = tape.nextSibling(i))
            list.append(toVariant(tape, i));
        return list;
    }
    case PlistTape::Dict: {
        QVariantMap map;
        // Keys and values alternate as siblings, so each round moves on by two. The value may
        // itself be a container, which is why the next key is found with nextSibling rather than
        // by adding one. When a key occurs twice, the later value replaces the earlier one.
        for (quint32 i = index + 1; i < n.next;) {
            const quint32 value = tape.nextSibling(i);
            map.insert(tape.string(tape.node(i)), toVariant(tape, value));
            i = tape.nextSibling(value);
        }
        return map;
    }
    }
    return {};
}

// Bounds the recursion of both writers, and so their use of the stack. The root is at depth 0, so
// values at depth 256 are still written and those at 257 are refused.
constexpr int kMaxWriteDepth = 256;

// Writes one value and, by recursion, its children. On false the writer already holds the elements
// written so far, without their closing tags, so the caller must throw that text away.
bool writeXmlValue(PlistXmlWriter &w, const QVariant &value, int depth, QString *error)
{
    if (depth > kMaxWriteDepth) {
        if (error)
            *error = tr("nesting too deep to write");
        return false;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        w.boolean(value.toBool());
        return true;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
        w.integer(value.toLongLong());
        return true;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
        w.unsignedInteger(value.toULongLong());
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        w.real(value.toDouble());
        return true;
    case QMetaType::QString:
        w.string(value.toString());
        return true;
    case QMetaType::QByteArray:
        w.data(value.toByteArray());
        return true;
    case QMetaType::QDateTime:
        // An invalid date has no text form; leaving the switch leads to the error at the end.
        if (!value.toDateTime().isValid())
            break;
        w.date(value.toDateTime());
        return true;
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        if (list.isEmpty()) {
            w.emptyArray();
            return true;
        }
        w.beginArray();
        for (const QVariant &v : list)
            if (!writeXmlValue(w, v, depth + 1, error))
                return false;
        w.endArray();
        return true;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        // A hash is turned into a map here, so its keys come out sorted and equal content gives
        // equal text.
        const QVariantMap map = value.toMap();
        if (map.isEmpty()) {
            w.emptyDict();
            return true;
        }
        w.beginDict();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            w.key(it.key());
            if (!writeXmlValue(w, it.value(), depth + 1, error))
                return false;
        }
        w.endDict();
        return true;
    }
    default:
        // Uid is not a built-in metatype, so its id is no compile-time constant and cannot be a
        // case label.
        if (value.metaType() == QMetaType::fromType<Uid>()) {
            w.uid(value.value<Uid>().value);
            return true;
        }
        break;
    }
    if (error)
        *error = tr("a value of type %1 cannot be written into a property list")
                     .arg(QString::fromLatin1(value.metaType().name() ? value.metaType().name() : "invalid"));
    return false;
}

// Frees a libplist node with its whole subtree, so a half-built container is released on an early
// return.
struct PlistDeleter
{
    void operator()(void *node) const { plist_free(plist_t(node)); }
};
using PlistHandle = std::unique_ptr<void, PlistDeleter>;

// Builds the libplist tree for a value, or answers null with the error set. The caller owns the
// node it gets, until it hands it to a container or frees it.
plist_t toLibplist(const QVariant &value, int depth, QString *error)
{
    if (depth > kMaxWriteDepth) {
        if (error)
            *error = tr("nesting too deep to write");
        return nullptr;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const double seconds = secondsSinceReferenceDate(value.toDateTime());
        // The seconds go into a signed 32-bit number, so dates outside that range end in the error
        // below.
        if (!value.toDateTime().isValid() || seconds < -2147483648.0 || seconds > 2147483647.0)
            break;
        // Rounding down keeps the microseconds from being negative for dates before the reference
        // date: -1.25 seconds becomes -2 and 750000.
        const double whole = std::floor(seconds);
        return plist_new_date(int32_t(whole), int32_t(std::llround((seconds - whole) * 1e6)));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        PlistHandle array(plist_new_array());
        for (const QVariant &v : value.toList()) {
            plist_t item = toLibplist(v, depth + 1, error);
            if (!item)
                return nullptr;
            // The array takes over the item, so it must not be freed separately; the same holds
            // for the dictionary below.
            plist_array_append_item(plist_t(array.get()), item);
        }
        // Gives up ownership without freeing; returning get() instead would hand out a node that
        // is destroyed on return.
        return plist_t(array.release());
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        PlistHandle dict(plist_new_dict());
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            plist_t item = toLibplist(it.value(), depth + 1, error);
            if (!item)
                return nullptr;
            plist_dict_set_item(plist_t(dict.get()), it.key().toUtf8().constData(), item);
        }
        return plist_t(dict.release());
    }
    default:
        if (value.metaType() == QMetaType::fromType<Uid>())
            return plist_new_uid(value.value<Uid>().value);
        break;
    }
    if (error)
        *error = tr("a value of type %1 cannot be written into a property list")
                     .arg(QString::fromLatin1(value.metaType().name() ? value.metaType().name() : "invalid"));
    return nullptr;
}

} // namespace

QVariant PropertyList::fromData(const QByteArray &data, QString *error, Format *format, const Limits &limits)
{
    PlistTape tape;
    const PlistTape::Limits tapeLimits {limits.maxDepth, limits.maxBytes};
    // Set before parsing, so the caller learns the detected form even when the parse then fails.
    if (format)
        *format = PlistTape::isBinary(data) ? Format::Binary : Format::Xml;
    if (!tape.parse(data, error, tapeLimits))
        return {};
    // The root value is the first node on the tape.
    return toVariant(tape, 0);
}

// When the file cannot be read, format is left as it was. The size limit applies to the read as
// well as to the parse.
QVariant PropertyList::readFile(const QString &path, QString *error, Format *format, const Limits &limits)
{
    QByteArray bytes;
    if (!readWholeFile(path, bytes, error, limits.maxBytes))
        return {};
    return fromData(bytes, error, format, limits);
}

QByteArray PropertyList::toXml(const QVariant &value, QString *error)
{
    std::string out;
    PlistXmlWriter writer(out);
    writer.beginDocument();
    // Returning here drops the unfinished text along with its buffer.
    if (!writeXmlValue(writer, value, 0, error))
        return {};
    writer.endDocument();
    return QByteArray(out.data(), qsizetype(out.size()));
}

QByteArray PropertyList::toBinary(const QVariant &value, QString *error)
{
    PlistHandle root(toLibplist(value, 0, error));
    if (!root)
        return {};
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(plist_t(root.get()), &bytes, &length);
    if (!bytes) {
        if (error)
            *error = tr("the binary property list could not be made");
        return {};
    }
    // The bytes are copied because the buffer belongs to libplist and has to go back through its
    // own free function.
    QByteArray result(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return result;
}

QByteArray PropertyList::toData(const QVariant &value, Format format, QString *error)
{
    return format == Format::Binary ? toBinary(value, error) : toXml(value, error);
}

bool PropertyList::writeFile(const QString &path, const QVariant &value, Format format, QString *error)
{
    const QByteArray bytes = toData(value, format, error);
    // Every value that can be written gives at least some bytes, so empty means failure, with the
    // error already set. The existing file is not touched in that case.
    if (bytes.isEmpty())
        return false;
    return writeFileAtomically(path, bytes, error);
}

// Does a full XML write and discards the text, so it costs as much time and memory as toXml.
bool PropertyList::isPropertyListValue(const QVariant &value)
{
    std::string scratch;
    PlistXmlWriter writer(scratch);
    return writeXmlValue(writer, value, 0, nullptr);
}

// Until commit succeeds the target keeps its old content, so each failure path leaves it as it
// was.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = tr("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = tr("cannot write %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = tr("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// On failure bytes may already hold a partial or uninitialized buffer, so callers must use it only
// after true.
bool readWholeFile(const QString &path, QByteArray &bytes, QString *error, qint64 maxBytes)
{
    const auto failed = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const auto systemError = [](int number) { return QString::fromLocal8Bit(std::strerror(number)); };
    // Never waiting: a FIFO or a device in the file's place would block the open (and the program's start)
    // until a writer came. Such a file is refused with its reason.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return failed(tr("cannot read %1: %2").arg(path, systemError(errno)));
    // Closes the descriptor on every return from here on.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer {fd};
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return failed(tr("cannot read %1: %2").arg(path, systemError(errno)));
    if (!S_ISREG(status.st_mode))
        return failed(tr("cannot read %1: not a regular file").arg(path));
    if (status.st_size > maxBytes)
        return failed(tr("%1 is too large").arg(path));
    // Read into one buffer of the announced size; a file that grows meanwhile is read to its end.
    bytes = QByteArray(qsizetype(status.st_size), Qt::Uninitialized);
    adviseHugePages(bytes.data(), size_t(status.st_size));
    qint64 done = 0;
    // Reads what fits at `to`; 0 at the end of the file.
    const auto readSome = [fd](char *to, size_t room) {
        for (;;) {
            const ssize_t got = ::read(fd, to, room);
            // A read interrupted by a signal is tried again; other errors go to the caller as a
            // negative count.
            if (got >= 0 || errno != EINTR)
                return got;
        }
    };
    for (;;) {
        // A file announcing size 0 comes straight here, so one that has content after all is still
        // read.
        if (done == bytes.size()) {
            // The announced size is in: a small read tells whether the file grew meanwhile, without making the
            // buffer (a whole library) larger for nothing.
            char more[4096];
            const ssize_t got = readSome(more, sizeof more);
            if (got < 0)
                return failed(tr("cannot read %1: %2").arg(path, systemError(errno)));
            if (got == 0)
                break;
            if (bytes.size() + got > maxBytes)
                return failed(tr("%1 is too large").arg(path));
            // Doubling keeps the number of copies low while the file grows. With 1000 bytes in and
            // 200 more read, the buffer becomes 5096 and done 1200. The cap of one byte above the
            // limit is enough for the check after the loop to notice a file that is too large.
            bytes.resize(std::min<qint64>(maxBytes + 1, std::max<qint64>(bytes.size() * 2, bytes.size() + 4096)));
            std::memcpy(bytes.data() + done, more, size_t(got));
            done += got;
            continue;
        }
        const ssize_t got = readSome(bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0)
            return failed(tr("cannot read %1: %2").arg(path, systemError(errno)));
        // The file ended before the buffer was full, either because it shrank or because the
        // buffer had been enlarged.
        if (got == 0)
            break;
        done += got;
    }
    // Cuts off the tail that no read has filled.
    bytes.truncate(done);
    if (bytes.size() > maxBytes)
        return failed(tr("%1 is too large").arg(path));
    return true;
}

} // namespace platform
