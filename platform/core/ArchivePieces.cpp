#include "ArchivePieces.h"

#include "Parallel.h"
#include "PlistXmlWriter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <type_traits>

namespace platform {

namespace {

// Shorter lists are written sooner on one thread than handed out.
constexpr qsizetype kLeastListForPieces = 4096;
constexpr qsizetype kLeastMembersPerPiece = 2048;
// More pieces than threads, so that a thread whose piece took less time takes another.
constexpr size_t kPiecesPerThread = 4;

// Runs work(0) ... work(count - 1) on the threads parallelShares() gives, each taking the next one left (work(i,
// thread) where it wants to know which thread runs it). The first exception is thrown again here once every
// thread has stopped.
template<class Work> void forEachIndex(size_t count, const Work &work)
{
    std::atomic<size_t> next {0};
    std::mutex lock;
    std::exception_ptr failure;
    runShares(std::min(parallelShares(), count), [&](size_t thread) {
        for (size_t i = next++; i < count; i = next++) {
            try {
                if constexpr (std::is_invocable_v<Work, size_t, size_t>)
                    work(i, thread);
                else
                    work(i);
            } catch (...) {
                const std::lock_guard<std::mutex> locked(lock);
                if (!failure)
                    failure = std::current_exception();
                next = count;
            }
        }
    });
    if (failure)
        std::rethrow_exception(failure);
}

// Gives the UID tokens in an entry's text their numbers in the whole archive, and answers how many bytes more
// their lines take than the tokens.
qint64 numberTokens(char *text, size_t length, const std::vector<quint32> &numbers)
{
    qint64 extra = 0;
    const char *end = text + length;
    while (char *token = static_cast<char *>(std::memchr(text, PlistXmlWriter::kUidTokenMark, size_t(end - text)))) {
        const quint32 number = numbers[PlistXmlWriter::tokenNumber(token)];
        PlistXmlWriter::setTokenNumber(token, number);
        extra += qint64(PlistXmlWriter::uidLength(PlistXmlWriter::tokenDepth(token), number)
                        - PlistXmlWriter::kUidTokenBytes);
        text = token + PlistXmlWriter::kUidTokenBytes;
    }
    return extra;
}

} // namespace

ArchivePieces::ArchivePieces(KeyedArchiver &whole, const KeyedArchiver::ObjectList &list)
    : m_whole(whole)
    , m_list(list)
{ }

ArchivePieces::~ArchivePieces() = default;

bool ArchivePieces::worthPieces(qsizetype members)
{
    return members >= kLeastListForPieces && parallelShares() > 1;
}

std::optional<std::vector<quint64>> ArchivePieces::encode()
{
    const size_t threads = parallelShares();
    if (!worthPieces(m_list.count))
        return std::nullopt;
    const qsizetype count
        = std::min<qsizetype>(qsizetype(threads * kPiecesPerThread), m_list.count / kLeastMembersPerPiece);
    m_pieces.resize(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        m_pieces[size_t(i)].begin = m_list.count * i / count;
        m_pieces[size_t(i)].end = m_list.count * (i + 1) / count;
    }
    if (!encodePieces() || !membersDistinct())
        return std::nullopt;
    quint64 entries = m_whole.m_archive.m_spans.size();
    for (const Piece &piece : m_pieces)
        entries += piece.coder->m_archive.m_spans.size();
    if (entries > 0xFFFFFFFFu) // beyond what the archive's spans can number
        return std::nullopt;

    number();
    auto &chunks = m_whole.m_archive.m_chunks;
    for (Piece &piece : m_pieces) {
        piece.firstChunk = quint32(chunks.size());
        piece.chunks = quint32(piece.coder->m_archive.m_chunks.size());
        for (EncodedArchive::Chunk &chunk : piece.coder->m_archive.m_chunks)
            chunks.push_back(std::move(chunk));
        piece.coder->m_archive.m_chunks.clear();
    }
    forEachIndex(m_pieces.size(), [this](size_t i) { place(m_pieces[i]); });

    std::vector<quint64> members;
    members.reserve(size_t(m_list.count));
    for (const Piece &piece : m_pieces) {
        m_whole.m_entryBytes += piece.bytes;
        for (quint32 member : piece.members)
            members.push_back(member == 0 ? 0 : piece.numbers[member]);
    }
    for (KeyedArchiver::ListedObject &listed : m_listed)
        listed.uid = m_pieces[listed.piece].numbers[listed.uid];
    m_whole.m_listedObjects.push_back(std::move(m_listed));
    return members;
}

bool ArchivePieces::encodePieces()
{
    std::atomic<bool> whole {true};
    // A piece takes up on its thread where the piece before it left its memory: the fresh pages of each piece's
    // first chunk, mostly unused, would cost more than the pieces' own text.
    std::vector<EncodedArchive::Chunk> leftOver(parallelShares());
    forEachIndex(m_pieces.size(), [&](size_t i, size_t thread) {
        Piece &piece = m_pieces[i];
        piece.coder = std::make_unique<KeyedArchiver>();
        KeyedArchiver &coder = *piece.coder;
        coder.beginPiece(m_whole);
        if (leftOver[thread].data)
            coder.m_chunkSupply->give(std::move(leftOver[thread]));
        // The tables grow by whole steps of copies and fresh memory: a guess of what a member takes saves most.
        const size_t members = size_t(piece.end - piece.begin);
        piece.members.reserve(members);
        coder.m_archive.m_spans.reserve(members * 8);
        coder.m_piece->shared.reserve(members * 4);
        coder.m_piece->texts.reserve(members);
        for (qsizetype member = piece.begin; member < piece.end && whole; ++member) {
            piece.members.push_back(quint32(coder.encodePieceMember(m_list.at(member))));
            if (coder.m_piece->unsupported || coder.hasError())
                whole = false;
        }
        if (!coder.m_archive.m_chunks.empty())
            leftOver[thread] = coder.m_archive.m_chunks.back().splitOffUnused();
    });
    return whole;
}

// Each member must be an object of its own: one named in two pieces would be written twice. The list is sorted
// by address on several threads (a run each, then merged), which also makes the look-up of the objects written
// after the list.
bool ArchivePieces::membersDistinct()
{
    m_listed.resize(size_t(m_list.count));
    forEachIndex(m_pieces.size(), [this](size_t i) {
        const Piece &piece = m_pieces[i];
        for (qsizetype member = piece.begin; member < piece.end; ++member)
            m_listed[size_t(member)] = {m_list.at(member), quint32(i), piece.members[size_t(member - piece.begin)]};
    });
    const size_t runs = parallelShares();
    std::vector<size_t> bounds;
    for (size_t r = 0; r <= runs; ++r)
        bounds.push_back(m_listed.size() * r / runs);
    forEachIndex(runs, [&](size_t r) {
        std::sort(m_listed.begin() + qsizetype(bounds[r]), m_listed.begin() + qsizetype(bounds[r + 1]));
    });
    for (size_t width = 1; width < runs; width *= 2) {
        const size_t merges = (runs + 2 * width - 1) / (2 * width);
        forEachIndex(merges, [&](size_t m) {
            const size_t first = 2 * width * m;
            if (first + width >= runs)
                return;
            const auto at = [&](size_t r) { return m_listed.begin() + qsizetype(bounds[std::min(r, runs)]); };
            std::inplace_merge(at(first), at(first + width), at(first + 2 * width));
        });
    }
    // A null member has no entry; the same member twice in one piece has one entry, as on one thread.
    const auto firstObject = std::find_if(m_listed.begin(), m_listed.end(), [](const auto &l) { return l.object; });
    m_listed.erase(m_listed.begin(), firstObject);
    for (size_t i = 1; i < m_listed.size(); ++i)
        if (m_listed[i].object == m_listed[i - 1].object && m_listed[i].piece != m_listed[i - 1].piece)
            return false;
    m_listed.erase(std::unique(m_listed.begin(), m_listed.end(),
                               [](const auto &a, const auto &b) { return a.object == b.object; }),
                   m_listed.end());
    return true;
}

// The one pass in order: entries are numbered as the archiver on one thread would have made them.
void ArchivePieces::number()
{
    // The tables grow once, not in steps that each copy millions of entries.
    qsizetype strings = 0, reals = 0;
    for (const Piece &piece : m_pieces)
        for (const KeyedArchiver::SharedEntry &shared : piece.coder->m_piece->shared) {
            strings += shared.kind == KeyedArchiver::SharedKind::String;
            reals += shared.kind == KeyedArchiver::SharedKind::Real;
        }
    m_whole.m_stringUids.reserve(m_whole.m_stringUids.size() + strings);
    m_whole.m_realUids.reserve(m_whole.m_realUids.size() + reals);
    quint64 next = m_whole.m_archive.m_spans.size();
    for (Piece &piece : m_pieces) {
        const size_t entries = piece.coder->m_archive.m_spans.size();
        piece.numbers.assign(entries, 0);
        piece.dropped.assign(entries, false);
        const std::vector<KeyedArchiver::SharedEntry> &shared = piece.coder->m_piece->shared;
        size_t s = 0;
        // Entry 0 is the piece's own "$null", the whole archive's 0.
        for (size_t entry = 1; entry < entries; ++entry) {
            if (s < shared.size() && shared[s].entry == entry) {
                bool isNew = false;
                const std::vector<QString> &texts = piece.coder->m_piece->texts;
                piece.numbers[entry] = quint32(numberShared(shared[s++], texts, next, isNew));
                piece.dropped[entry] = !isNew;
            } else {
                piece.numbers[entry] = quint32(next++);
            }
        }
    }
    m_whole.m_archive.m_spans.resize(size_t(next));
}

quint64 ArchivePieces::numberShared(const KeyedArchiver::SharedEntry &shared, const std::vector<QString> &texts,
                                    quint64 &next, bool &isNew)
{
    quint64 *slot = nullptr;
    switch (shared.kind) {
    case KeyedArchiver::SharedKind::String:
        slot = &m_whole.m_stringUids[texts[shared.bits]];
        break;
    case KeyedArchiver::SharedKind::Integer:
        slot = &m_whole.m_integerUids[shared.bits];
        break;
    case KeyedArchiver::SharedKind::Real:
        slot = &m_whole.m_realUids[shared.bits];
        break;
    case KeyedArchiver::SharedKind::Bool:
        slot = &m_whole.m_boolUids[shared.bits ? 1 : 0];
        break;
    case KeyedArchiver::SharedKind::Class:
        slot = &m_whole.m_classUids[texts[shared.bits]];
        break;
    }
    // No shared value has the number 0 ("$null"): 0 is a value not yet in the archive.
    isNew = *slot == 0;
    if (isNew)
        *slot = next++;
    return *slot;
}

// Each entry the piece keeps gets its number's span in the whole archive, where it lies, and its tokens the whole
// archive's numbers; what the archive held already stays unused in the piece's memory.
void ArchivePieces::place(Piece &piece)
{
    KeyedArchiver &coder = *piece.coder;
    auto &chunks = m_whole.m_archive.m_chunks;
    auto &spans = m_whole.m_archive.m_spans;
    const auto &local = coder.m_archive.m_spans;
    // Entry 0 is the piece's own "$null".
    for (size_t entry = 1; entry < local.size(); ++entry) {
        if (piece.dropped[entry])
            continue;
        const EncodedArchive::Span &span = local[entry];
        const quint32 chunk = piece.firstChunk + span.chunk;
        piece.bytes += qint64(span.length)
            + numberTokens(chunks[chunk].data.get() + span.offset, span.length, piece.numbers);
        spans[piece.numbers[entry]] = {chunk, span.offset, span.length};
    }
    // What was never filled goes back to the system.
    for (quint32 chunk = piece.firstChunk; chunk < piece.firstChunk + piece.chunks; ++chunk)
        chunks[chunk].releaseUnused();
    // Its tables go here, on this thread.
    piece.coder.reset();
}

} // namespace platform
