#include "PlistTape.h"

#include "MappedFile.h"
#include "Parallel.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace platform {

namespace {

// A node counts a string's or a data object's bytes in 32 bits.
constexpr size_t kLongestText = 0xFFFFFFFFu;

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian), after H. Hinnant's algorithm.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

bool parseDigits(const char *&p, const char *end, int count, int &out)
{
    out = 0;
    for (int i = 0; i < count; ++i, ++p) {
        if (p >= end || *p < '0' || *p > '9')
            return false;
        out = out * 10 + (*p - '0');
    }
    return true;
}

int base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+' || c == '-')
        return 62;
    if (c == '/' || c == '_')
        return 63;
    return -1;
}

} // namespace

void adviseHugePages(void *data, size_t length)
{
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(data) + length) & ~(kHuge - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}

// Faults the tape's reserved memory in on a second thread, a little ahead of the parser. Zeroing fresh
// pages is most of what filling a large tape costs; this way it runs beside the parsing instead of inside
// it. Populating pages changes nothing in them, so the two threads never touch the same data; the thread
// stops before the tape's storage could move (it never grows past the reserved capacity while this runs).
class TapePrefaulter
{
public:
    TapePrefaulter(const PageArray<PlistTape::Node> &nodes, bool enabled)
    {
        if (!enabled)
            return;
        constexpr uintptr_t kPage = 4096;
        const uintptr_t start = reinterpret_cast<uintptr_t>(nodes.data());
        const uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
        const uintptr_t last = (start + nodes.capacity() * sizeof(PlistTape::Node)) & ~(kPage - 1);
        if (last < first + 2 * kAhead)
            return; // small tapes fill fast enough on their own
        m_begin = reinterpret_cast<char *>(first);
        m_start = start;
        m_length = last - first;
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            // No thread to be had: the parser faults its pages itself.
        }
    }
    ~TapePrefaulter() { stop(); }
    TapePrefaulter(const TapePrefaulter &) = delete;
    TapePrefaulter &operator=(const TapePrefaulter &) = delete;

    // The parser tells how far it has filled the tape, every few thousand nodes.
    void filled(size_t nodes)
    {
        if (m_thread.joinable()) {
            m_filled.store(m_start + nodes * sizeof(PlistTape::Node), std::memory_order_relaxed);
            m_filled.notify_one();
        }
    }

    void stop()
    {
        if (!m_thread.joinable())
            return;
        m_stop.store(true);
        m_filled.fetch_add(1);
        m_filled.notify_one();
        m_thread.join();
    }

private:
    static constexpr size_t kAhead = size_t(16) << 20;
    static constexpr size_t kStep = size_t(2) << 20;

    void run()
    {
        size_t done = 0;
        while (!m_stop.load() && done < m_length) {
            const uintptr_t filled = m_filled.load(std::memory_order_relaxed);
            const uintptr_t reached = reinterpret_cast<uintptr_t>(m_begin) + done;
            if (reached > filled + kAhead) {
                m_filled.wait(filled, std::memory_order_relaxed);
                continue;
            }
            const size_t step = std::min(kStep, m_length - done);
            if (::madvise(m_begin + done, step, MADV_POPULATE_WRITE) != 0)
                return; // not offered by this system: the parser faults its pages itself
            done += step;
        }
    }

    char *m_begin = nullptr;
    uintptr_t m_start = 0;
    size_t m_length = 0;
    std::atomic<uintptr_t> m_filled {0};
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
};

// A worker's buffer for the text of the pieces it parses from a mapped file: the text is copied in through the
// file a few megabytes at a time, into memory the worker takes again for every piece, instead of having the
// file's pages mapped in (and out again) one by one.
struct PieceWindow
{
    std::vector<char> text;
    size_t capacity = size_t(8) << 20;
    const char *from = nullptr; // the file's text it holds
    const char *to = nullptr;
};

// Parses the XML form with an explicit stack: no recursion, so nesting is bounded by the depth limit alone.
//
// A keyed archive is one long array ("$objects") of independent entries, and a large one is parsed in
// pieces on several threads: the array's text is cut just before entries that start a line at the array's
// own indentation, each piece is parsed into a tape of its own, and the pieces are joined. A piece parser
// accepts only plain elements and must end exactly where the next piece starts, which proves that each cut
// lies between two entries of the array; anything else (a comment, a CDATA section, a cut inside an entry,
// an error) drops the pieces and the array is parsed in one go, so results and error messages stay those
// of the plain parse.
class PlistXmlParser
{
public:
    PlistXmlParser(PlistTape &tape, const PlistTape::Limits &limits, bool prefault = true)
        : t(tape)
        , m_limits(limits)
        , m_prefaulter(tape.m_nodes, prefault)
    { }

    // Parses a piece of an array's entries from `from`: up to exactly `to`, or for the last piece up to the
    // array's end tag (whose start is then chunkEnd()). `depth` is how deep the array lies. With a window,
    // the piece's text is read from the mapped file into it as the parse goes, and its strings are copied out.
    // The places of the piece's entries are noted in the tape's elements.
    bool runChunk(const char *from, const char *to, bool last, int depth, PieceWindow *window)
    {
        m_chunk = true;
        m_lastChunk = last;
        m_baseDepth = depth;
        const char *sourceEnd = t.m_source.constData() + t.m_source.size();
        m_window = window;
        m_copyText = window != nullptr;
        m_pieceEnd = last ? sourceEnd : to;
        if (window) {
            window->from = window->to = nullptr;
            if (!fillWindow(from))
                return false;
        } else {
            p = from;
            end = sourceEnd;
        }
        // Where the entry being parsed started: an element longer than the window held is taken again from
        // there with a larger window.
        const char *entry = from;
        size_t entryNodes = 0;
        size_t entryElements = 0;
        bool unused = true;
        while (true) {
            if (window && !keepAhead())
                return false;
            skipSpace();
            if (window && p == end && window->to < m_pieceEnd)
                continue;
            const char *at = sourceOf(p);
            if (m_stack.empty()) {
                if (!last && at >= to)
                    return at == to;
                entry = at;
                entryNodes = t.m_nodes.size();
                entryElements = t.m_elements.size();
            }
            if (p >= end || *p != '<' || end - p < 2 || p[1] == '?' || p[1] == '!')
                return false;
            if (!parseElement(unused)) {
                if (!window || m_refused || window->to >= m_pieceEnd)
                    return false;
                t.m_nodes.resize(entryNodes);
                t.m_elements.resize(entryElements);
                m_stack.clear();
                window->capacity *= 2;
                if (!fillWindow(entry))
                    return false;
                continue;
            }
            if (m_chunkDone)
                return true;
        }
    }
    const char *chunkEnd() const { return m_chunkEnd; }

    bool run(QString *error)
    {
        p = t.m_source.constData();
        end = p + t.m_source.size();
        if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
            p += 3;
        if (!parseDocument()) {
            if (error)
                *error = m_error;
            return false;
        }
        return true;
    }

private:
    struct Frame
    {
        quint32 node;
        bool isDict;
        bool expectKey; // dictionaries: the next child is a key
    };

    // Where a place in the window lies in the file's text.
    const char *sourceOf(const char *at) const { return m_window ? m_window->from + (at - m_window->text.data()) : at; }

    // Keeps at least a quarter of the window ahead of the parser, while the piece has text left. The parser
    // holds no place in the window but p: strings are copied out as they are met.
    bool keepAhead()
    {
        if (size_t(end - p) >= m_window->capacity / 4 || m_window->to >= m_pieceEnd)
            return true;
        return fillWindow(sourceOf(p));
    }

    // Fills the window with the piece's text from `from` on, keeping what it already holds of it.
    bool fillWindow(const char *from)
    {
        PieceWindow &w = *m_window;
        if (w.text.size() < w.capacity)
            w.text.resize(w.capacity);
        const char *to = from + std::min<qint64>(qint64(w.capacity), m_pieceEnd - from);
        char *into = w.text.data();
        const char *readFrom = from;
        if (from >= w.from && from < w.to && to >= w.to) {
            const size_t kept = size_t(w.to - from);
            std::memmove(into, into + (from - w.from), kept);
            into += kept;
            readFrom = w.to;
        }
        if (!t.m_mapping->copy(readFrom, to, into))
            return false;
        w.from = from;
        w.to = to;
        p = w.text.data();
        end = p + (to - from);
        return true;
    }

    // Strings of up to PlistTape::kSharedUpTo bytes (keys, class names) are kept once per distinct text.
    // The table points into the decoded buffer, and is started again should that buffer ever move.
    bool copyOut(const char *text, size_t length, PlistTape::Node &n)
    {
        std::string &extra = t.m_extra;
        const std::string_view view(text, length);
        const bool interned = length <= PlistTape::kSharedUpTo;
        if (interned) {
            if (extra.data() != m_internedBase)
                m_interned.clear();
            const auto found = m_interned.find(view);
            if (found != m_interned.end()) {
                n.inExtra = true;
                n.setOffset(found->second);
                n.count = quint32(length);
                return push(n);
            }
        }
        if (qint64(extra.size() + length) > m_limits.maxBytes)
            return fail(QCoreApplication::translate("PropertyList", "property list too large"));
        const quint64 offset = extra.size();
        extra.append(view);
        if (interned) {
            if (extra.data() != m_internedBase) {
                m_interned.clear();
                m_internedBase = extra.data();
            }
            m_interned.emplace(std::string_view(extra.data() + offset, length), offset);
        }
        n.inExtra = true;
        n.setOffset(offset);
        n.count = quint32(length);
        return push(n);
    }

    bool fail(const QString &message)
    {
        if (m_chunk)
            return false; // a piece's errors are found again, and told, by the plain parse
        if (m_error.isEmpty()) {
            qint64 line = 1;
            for (const char *q = t.m_source.constData(); q < p && q < end; ++q)
                line += *q == '\n';
            m_error = QCoreApplication::translate("PropertyList", "%1 (line %2)").arg(message).arg(line);
        }
        return false;
    }

    void skipSpace()
    {
        while (p < end && isSpace(*p))
            ++p;
    }

    bool skipPast(const char *terminator)
    {
        const size_t n = std::strlen(terminator);
        const char *found = static_cast<const char *>(memmem(p, size_t(end - p), terminator, n));
        if (!found)
            return fail(QCoreApplication::translate("PropertyList", "unterminated markup"));
        p = found + n;
        return true;
    }

    bool parseDocument()
    {
        bool seenRoot = false;
        while (true) {
            skipSpace();
            if (p >= end)
                break;
            if (*p != '<')
                return fail(QCoreApplication::translate("PropertyList", "text outside of an element"));
            if (end - p >= 2 && p[1] == '?') {
                if (!skipPast("?>"))
                    return false;
                continue;
            }
            if (end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
                if (!skipPast("-->"))
                    return false;
                continue;
            }
            if (end - p >= 2 && p[1] == '!') {
                // A document type declaration; an internal subset could define entities, which we refuse.
                const char *close = static_cast<const char *>(std::memchr(p, '>', size_t(end - p)));
                const char *bracket = static_cast<const char *>(std::memchr(p, '[', size_t(end - p)));
                if (bracket && (!close || bracket < close))
                    return fail(QCoreApplication::translate("PropertyList", "document type with internal subset"));
                if (!close)
                    return fail(QCoreApplication::translate("PropertyList", "unterminated markup"));
                p = close + 1;
                continue;
            }
            if (!parseElement(seenRoot))
                return false;
        }
        if (!m_stack.empty() || m_inPlist)
            return fail(QCoreApplication::translate("PropertyList", "the document ends inside an element"));
        if (!seenRoot)
            return fail(QCoreApplication::translate("PropertyList", "no property list value"));
        return true;
    }

    // Reads "<name ...>" or "<name .../>" at p; answers the name and whether the element is empty.
    bool readTag(const char *&nameStart, size_t &nameLength, bool &closing, bool &selfClosing)
    {
        ++p; // '<'
        closing = p < end && *p == '/';
        if (closing)
            ++p;
        nameStart = p;
        while (p < end && *p != '>' && *p != '/' && !isSpace(*p))
            ++p;
        nameLength = size_t(p - nameStart);
        const char *close = static_cast<const char *>(std::memchr(p, '>', size_t(end - p)));
        if (!close)
            return fail(QCoreApplication::translate("PropertyList", "unterminated tag"));
        selfClosing = close > p && close[-1] == '/';
        p = close + 1;
        if (nameLength == 0)
            return fail(QCoreApplication::translate("PropertyList", "empty tag name"));
        return true;
    }

    // The literal's length is known where it is written: every element of a large archive is compared
    // with several of them.
    template<size_t N> static bool is(const char *name, size_t length, const char (&literal)[N])
    {
        return length == N - 1 && std::memcmp(name, literal, N - 1) == 0;
    }

    bool parseElement(bool &seenRoot)
    {
        const char *tagStart = p;
        const char *name;
        size_t length;
        bool closing, selfClosing;
        if (!readTag(name, length, closing, selfClosing))
            return false;
        if (closing) {
            if (m_chunk && m_stack.empty()) {
                // The end of the array: only the last piece may reach it.
                if (!m_lastChunk || !is(name, length, "array"))
                    return false;
                m_chunkDone = true;
                m_chunkEnd = sourceOf(tagStart);
                return true;
            }
            return closeElement(name, length);
        }
        if (is(name, length, "plist")) {
            if (m_chunk || m_inPlist || seenRoot || !m_stack.empty())
                return fail(QCoreApplication::translate("PropertyList", "misplaced plist element"));
            m_inPlist = !selfClosing;
            return true;
        }
        if (m_stack.empty() && !m_chunk) {
            if (seenRoot)
                return fail(QCoreApplication::translate("PropertyList", "more than one top-level value"));
            seenRoot = true;
        } else if (m_stack.empty()) {
            t.m_elements.push_back(quint32(t.m_nodes.size())); // an entry of the array this piece is of
        }
        const bool isKey = is(name, length, "key");
        if (!m_stack.empty() && m_stack.back().isDict) {
            if (isKey != m_stack.back().expectKey)
                return fail(isKey ? QCoreApplication::translate("PropertyList", "a key where a value belongs")
                                  : QCoreApplication::translate("PropertyList", "a dictionary value without a key"));
            m_stack.back().expectKey = !isKey;
        } else if (isKey) {
            return fail(QCoreApplication::translate("PropertyList", "a key outside of a dictionary"));
        }
        if (t.m_nodes.size() >= 0xFFFFFFF0u)
            return fail(QCoreApplication::translate("PropertyList", "too many values"));

        if (is(name, length, "dict") && !selfClosing && pushUidShortcut())
            return true;
        if (is(name, length, "dict") || is(name, length, "array")) {
            const bool isDict = name[0] == 'd';
            PlistTape::Node n;
            n.type = isDict ? PlistTape::Dict : PlistTape::Array;
            append(n);
            if (selfClosing) {
                t.m_nodes.back().next = quint32(t.m_nodes.size());
                return true;
            }
            if (m_baseDepth + int(m_stack.size()) >= m_limits.maxDepth)
                return fail(QCoreApplication::translate("PropertyList", "nesting deeper than %1 levels")
                                .arg(m_limits.maxDepth));
            m_stack.push_back({quint32(t.m_nodes.size() - 1), isDict, true});
            if (!isDict && !m_chunk && !m_parallelTried)
                parseArrayInPieces();
            return true;
        }
        if (is(name, length, "true") || is(name, length, "false")) {
            PlistTape::Node n;
            n.type = PlistTape::Bool;
            n.b = name[0] == 't';
            if (!selfClosing && !expectClose(name, length))
                return false;
            return push(n);
        }
        const char *text;
        size_t textLength;
        if (selfClosing) {
            text = p;
            textLength = 0;
        } else if (!readText(name, length, text, textLength)) {
            return false;
        }
        if (isKey || is(name, length, "string"))
            return pushString(text, textLength, isKey);
        if (is(name, length, "integer"))
            return pushInteger(text, textLength);
        if (is(name, length, "real"))
            return pushReal(text, textLength);
        if (is(name, length, "date"))
            return pushDate(text, textLength);
        if (is(name, length, "data"))
            return pushData(text, textLength);
        return fail(QCoreApplication::translate("PropertyList", "unknown element <%1>")
                        .arg(QString::fromUtf8(name, qsizetype(length)).left(40)));
    }

    // Keyed archives are mostly UIDs: read <dict><key>CF$UID</key><integer>n</integer></dict> in one go
    // (p is just past "<dict>"). Anything else is left to the general path.
    bool pushUidShortcut()
    {
        const char *q = p;
        const auto literal = [&]<size_t N>(const char(&text)[N]) {
            while (q < end && isSpace(*q))
                ++q;
            constexpr size_t n = N - 1;
            if (size_t(end - q) < n || std::memcmp(q, text, n) != 0)
                return false;
            q += n;
            return true;
        };
        if (!literal("<key>CF$UID</key>") || !literal("<integer>"))
            return false;
        quint64 value = 0;
        auto [ptr, ec] = std::from_chars(q, end, value);
        if (ec != std::errc() || ptr == q)
            return false;
        q = ptr;
        if (!literal("</integer>") || !literal("</dict>"))
            return false;
        PlistTape::Node n;
        n.type = PlistTape::Uid;
        n.u = value;
        p = q;
        return push(n);
    }

    bool expectClose(const char *name, size_t length)
    {
        skipSpace();
        if (end - p < qint64(length + 3) || p[0] != '<' || p[1] != '/' || std::memcmp(p + 2, name, length) != 0
            || p[2 + length] != '>')
            return fail(QCoreApplication::translate("PropertyList", "element <%1> not closed")
                            .arg(QString::fromUtf8(name, qsizetype(length))));
        p += length + 3;
        return true;
    }

    // The raw text up to the element's end tag. Text with CDATA sections is rare and is taken apart later.
    bool readText(const char *name, size_t length, const char *&text, size_t &textLength)
    {
        text = p;
        const char *q = p;
        while (true) {
            const char *lt = static_cast<const char *>(std::memchr(q, '<', size_t(end - q)));
            if (!lt)
                return fail(QCoreApplication::translate("PropertyList", "element <%1> not closed")
                                .arg(QString::fromUtf8(name, qsizetype(length))));
            if (end - lt >= 9 && std::memcmp(lt, "<![CDATA[", 9) == 0) {
                if (m_chunk) {
                    m_refused = true; // left to the plain parse, whatever the window holds
                    return false;
                }
                const char *close = static_cast<const char *>(memmem(lt, size_t(end - lt), "]]>", 3));
                if (!close)
                    return fail(QCoreApplication::translate("PropertyList", "unterminated CDATA section"));
                q = close + 3;
                continue;
            }
            if (end - lt < qint64(length + 3) || lt[1] != '/' || std::memcmp(lt + 2, name, length) != 0
                || lt[2 + length] != '>')
                return fail(QCoreApplication::translate("PropertyList", "unexpected markup inside <%1>")
                                .arg(QString::fromUtf8(name, qsizetype(length))));
            textLength = size_t(lt - text);
            p = lt + length + 3;
            return true;
        }
    }

    bool push(const PlistTape::Node &n)
    {
        append(n);
        return true;
    }

    void append(const PlistTape::Node &n)
    {
        const size_t size = t.m_nodes.size();
        if (size == t.m_nodes.capacity())
            m_prefaulter.stop(); // the storage is about to move
        else if ((size & 0xFFF) == 0)
            m_prefaulter.filled(size);
        t.m_nodes.push_back(n);
    }

    bool pushString(const char *text, size_t length, bool isKey)
    {
        (void)isKey;
        PlistTape::Node n;
        n.type = PlistTape::String;
        if (length > kLongestText)
            return fail(QCoreApplication::translate("PropertyList", "a text longer than 4 GB"));
        const bool plain = !std::memchr(text, '&', length) && !std::memchr(text, '<', length);
        if (plain && m_copyText)
            return copyOut(text, length, n);
        if (plain) {
            n.setOffset(quint64(text - t.m_source.constData()));
            n.count = quint32(length);
            return push(n);
        }
        const size_t start = t.m_extra.size();
        if (!decodeText(text, length))
            return false;
        n.inExtra = true;
        n.setOffset(start);
        n.count = quint32(t.m_extra.size() - start);
        return push(n);
    }

    // Resolves entities and CDATA sections into the decoded buffer.
    bool decodeText(const char *text, size_t length)
    {
        const char *q = text;
        const char *stop = text + length;
        while (q < stop) {
            if (*q == '<') {
                if (stop - q < 12 || std::memcmp(q, "<![CDATA[", 9) != 0)
                    return fail(QCoreApplication::translate("PropertyList", "unexpected markup in text"));
                const char *close = static_cast<const char *>(memmem(q, size_t(stop - q), "]]>", 3));
                t.m_extra.append(q + 9, size_t(close - q - 9));
                q = close + 3;
                continue;
            }
            if (*q != '&') {
                t.m_extra.push_back(*q++);
                continue;
            }
            const char *semi = static_cast<const char *>(std::memchr(q, ';', size_t(std::min<qint64>(stop - q, 12))));
            if (!semi)
                return fail(QCoreApplication::translate("PropertyList", "bad character reference"));
            const std::string_view entity(q + 1, size_t(semi - q - 1));
            if (entity == "lt")
                t.m_extra.push_back('<');
            else if (entity == "gt")
                t.m_extra.push_back('>');
            else if (entity == "amp")
                t.m_extra.push_back('&');
            else if (entity == "quot")
                t.m_extra.push_back('"');
            else if (entity == "apos")
                t.m_extra.push_back('\'');
            else if (!appendCharacterReference(entity))
                return fail(QCoreApplication::translate("PropertyList", "bad character reference"));
            q = semi + 1;
        }
        if (qint64(t.m_extra.size()) > m_limits.maxBytes)
            return fail(QCoreApplication::translate("PropertyList", "property list too large"));
        return true;
    }

    bool appendCharacterReference(std::string_view entity)
    {
        if (entity.size() < 2 || entity[0] != '#')
            return false;
        unsigned code = 0;
        const bool hex = entity[1] == 'x' || entity[1] == 'X';
        const char *first = entity.data() + (hex ? 2 : 1);
        const char *last = entity.data() + entity.size();
        auto [ptr, ec] = std::from_chars(first, last, code, hex ? 16 : 10);
        // Any control character, NUL included, is taken: our writer writes each one as a reference (XML 1.0
        // has no other way to carry them), and what it wrote must read back.
        if (ec != std::errc() || ptr != last || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        char buffer[4];
        int n = 0;
        if (code < 0x80) {
            buffer[n++] = char(code);
        } else if (code < 0x800) {
            buffer[n++] = char(0xC0 | (code >> 6));
            buffer[n++] = char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            buffer[n++] = char(0xE0 | (code >> 12));
            buffer[n++] = char(0x80 | ((code >> 6) & 0x3F));
            buffer[n++] = char(0x80 | (code & 0x3F));
        } else {
            buffer[n++] = char(0xF0 | (code >> 18));
            buffer[n++] = char(0x80 | ((code >> 12) & 0x3F));
            buffer[n++] = char(0x80 | ((code >> 6) & 0x3F));
            buffer[n++] = char(0x80 | (code & 0x3F));
        }
        t.m_extra.append(buffer, size_t(n));
        return true;
    }

    static void trim(const char *&text, size_t &length)
    {
        while (length && isSpace(*text)) {
            ++text;
            --length;
        }
        while (length && isSpace(text[length - 1]))
            --length;
    }

    bool pushInteger(const char *text, size_t length)
    {
        trim(text, length);
        PlistTape::Node n;
        n.type = PlistTape::Integer;
        const char *last = text + length;
        const char *first = text;
        if (first < last && *first == '+')
            ++first;
        int base = 10;
        if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
            first += 2;
            base = 16;
        }
        // Read into aligned locals: a node's value lies on a 4-byte boundary.
        qint64 value = 0;
        auto [ptr, ec] = std::from_chars(first, last, value, base);
        n.i = value;
        if (ec == std::errc::result_out_of_range && *first != '-') {
            quint64 unsignedValue = 0;
            auto [ptr2, ec2] = std::from_chars(first, last, unsignedValue, base);
            ptr = ptr2;
            ec = ec2;
            n.u = unsignedValue;
            n.isUnsigned = true;
        }
        if (ec != std::errc() || ptr != last || first == last)
            return fail(QCoreApplication::translate("PropertyList", "bad integer \"%1\"")
                            .arg(QString::fromUtf8(text, qsizetype(std::min<size_t>(length, 40)))));
        return push(n);
    }

    bool pushReal(const char *text, size_t length)
    {
        trim(text, length);
        PlistTape::Node n;
        n.type = PlistTape::Real;
        const char *first = text;
        const char *last = text + length;
        if (first < last && *first == '+')
            ++first;
        double value = 0;
        auto [ptr, ec] = std::from_chars(first, last, value);
        n.d = value;
        if (ec != std::errc() || ptr != last || first == last)
            return fail(QCoreApplication::translate("PropertyList", "bad real \"%1\"")
                            .arg(QString::fromUtf8(text, qsizetype(std::min<size_t>(length, 40)))));
        return push(n);
    }

    // "YYYY-MM-DDTHH:MM:SSZ", always UTC.
    bool pushDate(const char *text, size_t length)
    {
        trim(text, length);
        const char *q = text;
        const char *stop = text + length;
        int year, month, day, hour, minute, second;
        bool negative = q < stop && *q == '-';
        if (negative)
            ++q;
        const bool ok = parseDigits(q, stop, 4, year) && q < stop && *q++ == '-' && parseDigits(q, stop, 2, month)
            && q < stop && *q++ == '-' && parseDigits(q, stop, 2, day) && q < stop && *q++ == 'T'
            && parseDigits(q, stop, 2, hour) && q < stop && *q++ == ':' && parseDigits(q, stop, 2, minute) && q < stop
            && *q++ == ':' && parseDigits(q, stop, 2, second) && q < stop && *q++ == 'Z' && q == stop;
        if (!ok || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
            return fail(QCoreApplication::translate("PropertyList", "bad date \"%1\"")
                            .arg(QString::fromUtf8(text, qsizetype(std::min<size_t>(length, 40)))));
        const qint64 days = daysFromCivil(negative ? -year : year, unsigned(month), unsigned(day));
        PlistTape::Node n;
        n.type = PlistTape::Date;
        n.d = double(days * 86400 + hour * 3600 + minute * 60 + second) - 978307200.0;
        return push(n);
    }

    bool pushData(const char *text, size_t length)
    {
        PlistTape::Node n;
        n.type = PlistTape::Data;
        n.inExtra = true;
        const size_t start = t.m_extra.size();
        quint32 accumulator = 0;
        int bits = 0;
        for (size_t i = 0; i < length; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (isSpace(char(c)))
                continue;
            if (c == '=')
                break;
            const int v = base64Value(c);
            if (v < 0)
                return fail(QCoreApplication::translate("PropertyList", "bad base64 data"));
            accumulator = (accumulator << 6) | quint32(v);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                t.m_extra.push_back(char((accumulator >> bits) & 0xFF));
            }
        }
        if (qint64(t.m_extra.size()) > m_limits.maxBytes)
            return fail(QCoreApplication::translate("PropertyList", "property list too large"));
        if (t.m_extra.size() - start > kLongestText)
            return fail(QCoreApplication::translate("PropertyList", "a text longer than 4 GB"));
        n.setOffset(start);
        n.count = quint32(t.m_extra.size() - start);
        return push(n);
    }

    bool closeElement(const char *name, size_t length)
    {
        if (is(name, length, "plist")) {
            if (!m_inPlist || !m_stack.empty())
                return fail(QCoreApplication::translate("PropertyList", "misplaced </plist>"));
            m_inPlist = false;
            return true;
        }
        if (m_stack.empty() || !(m_stack.back().isDict ? is(name, length, "dict") : is(name, length, "array")))
            return fail(QCoreApplication::translate("PropertyList", "unexpected </%1>")
                            .arg(QString::fromUtf8(name, qsizetype(length)).left(40)));
        const Frame frame = m_stack.back();
        m_stack.pop_back();
        if (frame.isDict && !frame.expectKey)
            return fail(QCoreApplication::translate("PropertyList", "a dictionary key without a value"));
        PlistTape::Node &n = t.m_nodes[frame.node];
        n.next = quint32(t.m_nodes.size());
        quint32 children = 0;
        if (t.m_elementsArray != 0 && frame.node == t.m_elementsArray)
            children = quint32(t.m_elements.size()); // the pieces found them
        else
            for (quint32 i = frame.node + 1; i < n.next; i = t.nextSibling(i))
                ++children;
        n.count = frame.isDict ? children / 2 : children;
        if (frame.isDict && n.count == 1)
            foldUid(frame.node);
        return true;
    }

    // {CF$UID: n} becomes a Uid node.
    void foldUid(quint32 dict)
    {
        const PlistTape::Node &key = t.m_nodes[dict + 1];
        const PlistTape::Node &value = t.m_nodes[dict + 2];
        if (key.type != PlistTape::String || !t.stringEquals(key, "CF$UID", 6) || value.type != PlistTape::Integer
            || value.isUnsigned || value.i < 0)
            return;
        PlistTape::Node uid;
        uid.type = PlistTape::Uid;
        uid.u = quint64(value.i);
        t.m_nodes.resize(dict + 1);
        t.m_nodes[dict] = uid;
    }

    // Called just after an array's start tag: parses the keyed archive's "$objects" array in pieces when it
    // is large enough to gain from it. Leaves p where it was when the pieces do not fit together.
    void parseArrayInPieces()
    {
        constexpr qint64 kMinimumPiece = qint64(4) << 20;
        constexpr qint64 kPiecesPerWorker = 4;
        const quint32 array = quint32(t.m_nodes.size() - 1);
        if (end - p < 2 * kMinimumPiece || m_stack.size() != 2 || array == 0
            || !t.stringEquals(t.m_nodes[array - 1], "$objects", 8))
            return;
        m_parallelTried = true;
        // The entries' indentation, taken from the first one.
        const char *first = p;
        while (first < end && isSpace(*first))
            ++first;
        const char *lineStart = first;
        while (lineStart > p && lineStart[-1] != '\n')
            --lineStart;
        if (lineStart == p || first >= end || end - first < 2 || first[1] == '/')
            return;
        const std::string needle = '\n' + std::string(lineStart, size_t(first - lineStart)) + '<';

        // More pieces than workers, so that no worker waits long for the slowest piece at the end.
        const int pieces
            = int(std::min<qint64>(qint64(parallelShares()) * kPiecesPerWorker, (end - first) / kMinimumPiece));
        std::vector<const char *> starts {first};
        for (int k = 1; k < pieces; ++k) {
            const char *q = first + (end - first) * k / pieces;
            if (q <= starts.back())
                q = starts.back() + 1;
            const char *found = nullptr;
            while (q < end) {
                found = static_cast<const char *>(memmem(q, size_t(end - q), needle.data(), needle.size()));
                if (!found || (end - found > qint64(needle.size()) && found[needle.size()] != '/'))
                    break;
                q = found + 1;
                found = nullptr;
            }
            if (!found)
                break;
            starts.push_back(found + needle.size() - 1);
        }
        if (starts.size() < 2)
            return;

        const int depth = int(m_stack.size());
        const size_t count = starts.size();
        std::vector<PlistTape> tapes(count);
        std::vector<char> done(count, 0);
        std::vector<const char *> lastEnd(1, nullptr);
        std::vector<PieceWindow> windows(parallelShares());
        std::atomic<bool> failed {false};
        const auto parseOnePiece = [&](size_t k, PieceWindow &window) {
            PlistTape &piece = tapes[k];
            piece.m_source = t.m_source;
            piece.m_mapping = t.m_mapping;
            const char *to = k + 1 < count ? starts[k + 1] : end;
            // Mapped, so that its pages can be moved into the joined tape.
            piece.m_nodes.reserve(
                std::max<size_t>(size_t((to - starts[k]) / 24 + 16), PageBlock::kMappedFrom / sizeof(PlistTape::Node)));
            piece.m_elements.reserve(size_t((to - starts[k]) / 256 + 16));
            if (piece.m_mapping)
                piece.m_extra.reserve(size_t(to - starts[k]) / 4); // grows, should a piece hold more text
            PlistXmlParser parser(piece, m_limits, false);
            // A piece read through a window has copied its strings out already; one parsed in the source
            // copies them out now, as the whole tape does at the end.
            done[k] = parser.runChunk(starts[k], to, k + 1 == count, depth, piece.m_mapping ? &window : nullptr)
                && (piece.m_mapping || piece.detachFromSource(nullptr, m_limits, false));
            if (k + 1 == count)
                lastEnd[0] = parser.chunkEnd();
            piece.m_source = QByteArray();
            piece.m_mapping = nullptr;
        };
        // A piece without the memory it needs is dropped (on its own thread an exception would end the
        // program); the plain parse then reports the shortage. Once a piece is dropped, the rest are not
        // parsed.
        runPieces(count, [&](size_t k, size_t worker) {
            if (failed.load(std::memory_order_relaxed))
                return;
            try {
                parseOnePiece(k, windows[worker]);
            } catch (const std::bad_alloc &) {
                done[k] = 0;
                tapes[k] = PlistTape();
            }
            if (!done[k])
                failed.store(true, std::memory_order_relaxed);
        });
        windows = {};

        quint64 nodes = t.m_nodes.size();
        quint64 extra = t.m_extra.size();
        for (size_t k = 0; k < count; ++k) {
            nodes += tapes[k].m_nodes.size();
            extra += tapes[k].m_extra.size();
            if (!done[k])
                return;
        }
        if (nodes >= 0xFFFFFFF0u || qint64(extra) > m_limits.maxBytes)
            return; // the plain parse reports it
        joinPieces(tapes, array);
        p = lastEnd[0];
    }

    // Puts the pieces' tapes after what is parsed so far. The nodes are not copied: each piece moves its nodes
    // within its own memory to where they lie relative to a huge page in the joined tape, fixing up their
    // places on the way (all pieces at once), and then its pages are moved into the joined tape, one piece
    // after the other. The nodes in the huge page a piece shares with the one before are copied over first.
    // Each piece noted where its entries start: those are the array's elements.
    void joinPieces(std::vector<PlistTape> &tapes, quint32 array)
    {
        m_prefaulter.stop(); // the storage is replaced below
        constexpr size_t kHuge = PageBlock::kHugePage;
        constexpr size_t kNode = sizeof(PlistTape::Node);
        const size_t count = tapes.size();
        std::vector<size_t> nodeBase(count + 1), extraBase(count + 1);
        nodeBase[0] = t.m_nodes.size();
        extraBase[0] = t.m_extra.size();
        for (size_t k = 0; k < count; ++k) {
            nodeBase[k + 1] = nodeBase[k] + tapes[k].m_nodes.size();
            extraBase[k + 1] = extraBase[k] + tapes[k].m_extra.size();
        }
        // Room for the rest of the document after the array, too.
        PageBlock joined;
        joined.map(nodeBase[count] * kNode + kHuge);
        std::memcpy(joined.data(), t.m_nodes.data(), nodeBase[0] * kNode);
        t.m_extra.reserve(extraBase[count]);
        t.m_extra.resize(extraBase[count]);
        runPieces(count, [&](size_t k, size_t) {
            PlistTape &piece = tapes[k];
            const size_t shift = nodeBase[k] * kNode % kHuge;
            const size_t n = piece.m_nodes.size();
            PageBlock &block = piece.m_nodes.block();
            block.grow(shift + n * kNode, n * kNode);
            const char *from = block.data();
            char *to = block.data() + shift;
            const quint32 base = quint32(nodeBase[k]);
            for (size_t i = n; i-- > 0;) { // backwards: the nodes move up over themselves
                PlistTape::Node node;
                std::memcpy(static_cast<void *>(&node), from + i * kNode, kNode);
                if (node.isContainer())
                    node.next += base;
                if ((node.type == PlistTape::String || node.type == PlistTape::Data) && node.inExtra)
                    node.setOffset(node.offset() + extraBase[k]);
                std::memcpy(to + i * kNode, &node, kNode);
            }
            std::memcpy(t.m_extra.data() + extraBase[k], piece.m_extra.data(), piece.m_extra.size());
            piece.m_extra = {};
            for (quint32 &element : piece.m_elements)
                element += base;
        });
        for (size_t k = 0; k < count; ++k) {
            PageBlock &block = tapes[k].m_nodes.block();
            const size_t shift = nodeBase[k] * kNode % kHuge;
            const size_t at = nodeBase[k] * kNode - shift;
            const size_t length
                = std::min(block.bytes(), (shift + tapes[k].m_nodes.size() * kNode + kHuge - 1) / kHuge * kHuge);
            std::memcpy(block.data(), joined.data() + at, shift); // what lies before this piece in its first huge page
            block.movePagesInto(joined, at, 0, length);
            tapes[k].m_nodes = {};
        }
        t.m_nodes.adopt(std::move(joined), nodeBase[count]);
        size_t total = 0;
        for (const PlistTape &piece : tapes)
            total += piece.m_elements.size();
        t.m_elements.clear();
        t.m_elements.reserve(total);
        for (PlistTape &piece : tapes)
            t.m_elements.insert(t.m_elements.end(), piece.m_elements.begin(), piece.m_elements.end());
        tapes.clear();
        // Every string of the pieces is out of the source already.
        t.m_detachedFrom = nodeBase[0];
        t.m_detachedTo = nodeBase[count];
        t.m_elementsArray = array;
    }

    PlistTape &t;
    const PlistTape::Limits &m_limits;
    TapePrefaulter m_prefaulter;
    const char *p = nullptr;
    const char *end = nullptr;
    std::vector<Frame> m_stack;
    bool m_inPlist = false;
    QString m_error;
    // Parsing a piece of an array (see parseArrayInPieces()).
    bool m_chunk = false;
    bool m_lastChunk = false;
    bool m_chunkDone = false;
    bool m_parallelTried = false;
    int m_baseDepth = 0;
    const char *m_chunkEnd = nullptr;
    bool m_refused = false;
    // A piece of a mapped file (see fillWindow()).
    bool m_copyText = false;
    PieceWindow *m_window = nullptr;
    const char *m_pieceEnd = nullptr;
    std::unordered_map<std::string_view, quint64> m_interned;
    const char *m_internedBase = nullptr;
};

bool PlistTape::isBinary(const QByteArray &data)
{
    return data.startsWith("bplist0");
}

bool PlistTape::parse(const MappedFile &file, QString *error, const Limits &limits)
{
    m_mapping = &file;
    const QByteArray text = file.bytes();
    bool parsed = parse(text, error, limits);
    m_mapping = nullptr;
    if (file.changedWhileRead()) {
        parsed = false;
        if (error)
            *error = QCoreApplication::translate("PlistTape", "the file changed while it was read");
    }
    // The tape holds nothing of the file: what the parse mapped in goes.
    file.doneWith(text.constData(), text.constData() + text.size());
    return parsed;
}

bool PlistTape::parse(const QByteArray &data, QString *error, const Limits &limits)
{
    const bool binary = isBinary(data);
    m_sharedObjects = binary;
    m_detachedFrom = m_detachedTo = 0;
    m_elementsArray = 0;
    m_elements.clear();
    m_strings.clear();
    m_datas.clear();
    try {
        const bool parsed = binary ? parseBinary(data, error, limits) : parseXml(data, error, limits);
        if (parsed && detachFromSource(error, limits, binary))
            return true;
    } catch (const std::bad_alloc &) {
        // A file of many gigabytes asks for memory in proportion: without it, the file is not read.
        if (error)
            *error = QCoreApplication::translate("PropertyList", "not enough memory to read a property list of %1 MB")
                         .arg(data.size() / 1000000);
    }
    m_source = QByteArray();
    m_nodes.clear();
    m_extra.clear();
    m_elementsArray = 0;
    m_elements.clear();
    return false;
}

// Strings and data are first left in the source, where most of them stand as they are. Afterwards they are
// copied out, dictionary keys and other short strings once per distinct text, and the source is let go: a
// large archive is then not held twice (as text and as tape) while its objects are made from it.
// In a binary list many nodes may stand for one object of the file: those share one copy, so what is
// copied never exceeds the file.
QString PlistTape::sharedString(const Node &n) const
{
    auto [it, added] = m_strings.try_emplace(n.offset());
    if (added)
        it->second = QString::fromUtf8(bytes(n), n.count);
    return it->second;
}

QByteArray PlistTape::sharedData(const Node &n) const
{
    auto [it, added] = m_datas.try_emplace(n.offset());
    if (added)
        it->second = QByteArray(bytes(n), n.count);
    return it->second;
}

bool PlistTape::detachFromSource(QString *error, const Limits &limits, bool sharedObjects)
{
    std::unordered_map<std::string_view, quint64> shared;
    std::unordered_map<quint64, quint64> copied; // source offset -> offset in m_extra (shared objects only)
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (i == m_detachedFrom && m_detachedTo > m_detachedFrom)
            i = m_detachedTo; // copied out by the pieces
        if (i == m_nodes.size())
            break;
        Node &n = m_nodes[i];
        if ((n.type != String && n.type != Data) || n.inExtra)
            continue;
        const std::string_view text(m_source.constData() + n.offset(), n.count);
        const quint64 offset = m_extra.size();
        if (sharedObjects && n.count > kSharedUpTo) {
            const auto [it, added] = copied.try_emplace(n.offset(), offset);
            if (!added) {
                n.setOffset(it->second);
                n.inExtra = true;
                continue;
            }
        } else if (n.count <= kSharedUpTo) {
            const auto [it, added] = shared.try_emplace(text, offset);
            if (!added) {
                n.setOffset(it->second);
                n.inExtra = true;
                continue;
            }
        }
        if (qint64(m_extra.size()) + n.count > limits.maxBytes) {
            if (error)
                *error = QCoreApplication::translate("PropertyList", "property list too large");
            return false;
        }
        m_extra.append(text);
        n.setOffset(offset);
        n.inExtra = true;
    }
    m_source = QByteArray();
    return true;
}

bool PlistTape::parseXml(const QByteArray &data, QString *error, const Limits &limits)
{
    if (data.size() > limits.maxBytes) {
        if (error)
            *error = QCoreApplication::translate("PropertyList", "property list too large");
        return false;
    }
    m_source = data;
    m_extra.clear();
    m_nodes.clear();
    m_nodes.reserve(size_t(data.size() / 24 + 16)); // a keyed archive takes about 36 bytes of text a node
    PlistXmlParser parser(*this, limits);
    return parser.run(error);
}

std::vector<quint32> PlistTape::takeElementsOf(quint32 array)
{
    if (array == 0 || array != m_elementsArray)
        return {};
    m_elementsArray = 0;
    return std::exchange(m_elements, {});
}

bool PlistTape::stringEquals(const Node &n, const char *latin1, int length) const
{
    return n.type == String && n.count == quint32(length) && std::memcmp(bytes(n), latin1, size_t(length)) == 0;
}

bool PlistTape::keyEquals(const Node &n, QStringView key, bool escapeDollar) const
{
    if (n.type != String)
        return false;
    const bool escaped = escapeDollar && !key.isEmpty() && key.front() == u'$';
    const char *b = bytes(n);
    quint32 length = n.count;
    if (escaped) {
        if (length == 0 || *b != '$')
            return false;
        ++b;
        --length;
    }
    // Keys are nearly always ASCII: compare without converting.
    if (quint32(key.size()) == length) {
        bool ascii = true;
        for (qsizetype i = 0; i < key.size(); ++i) {
            const char16_t c = key[i].unicode();
            if (c >= 0x80) {
                ascii = false;
                break;
            }
            if (char(c) != b[i])
                return false;
        }
        if (ascii)
            return true;
    } else if (quint32(key.size()) > length) {
        return false;
    } else if (std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        return false; // an ASCII key is as long in UTF-8: shorter than the node's text
    }
    const QByteArray utf8 = key.toUtf8();
    return quint32(utf8.size()) == length && std::memcmp(utf8.constData(), b, length) == 0;
}

qint64 PlistTape::findKey(quint32 dict, QStringView key, bool escapeDollar) const
{
    const Node &d = m_nodes[dict];
    if (d.type != Dict)
        return -1;
    for (quint32 i = dict + 1; i < d.next;) {
        const quint32 value = nextSibling(i);
        if (keyEquals(m_nodes[i], key, escapeDollar))
            return value;
        i = nextSibling(value);
    }
    return -1;
}

qint64 PlistTape::findKeyLatin1(quint32 dict, const char *key) const
{
    const Node &d = m_nodes[dict];
    if (d.type != Dict)
        return -1;
    const int length = int(std::strlen(key));
    for (quint32 i = dict + 1; i < d.next;) {
        const quint32 value = nextSibling(i);
        if (stringEquals(m_nodes[i], key, length))
            return value;
        i = nextSibling(value);
    }
    return -1;
}

} // namespace platform
