#pragma once

#include "KeyedArchiver.h"

#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

namespace platform {

// Encodes the members of a long list for a KeyedArchiver in pieces on several threads, with the numbering and
// the text the archiver writes on one thread:
// 1. each piece is encoded by an archiver of its own, which numbers its own entries, writes placeholders where
//    numbers go, and notes by value the strings, numbers and classes it makes entries for;
// 2. one pass in order gives every entry its number in the whole archive: a value the archive already holds
//    (from before the list, or from an earlier piece) keeps its number and its piece's entry is dropped;
// 3. the pieces give their text's tokens the whole archive's numbers in place, on several threads, and their
//    memory becomes the archive's.
// Nothing of the whole archive changes before step 2, so a list that cannot be written this way (a member
// holding an object, named twice or written before, an error) is left to the calling thread.
class ArchivePieces
{
public:
    ArchivePieces(KeyedArchiver &whole, const KeyedArchiver::ObjectList &list);
    ~ArchivePieces();

    // Whether a list this long is written sooner in pieces.
    static bool worthPieces(qsizetype members);

    // The members' numbers in the whole archive; nullopt when the list must be written on the calling thread.
    std::optional<std::vector<quint64>> encode();

private:
    struct Piece
    {
        qsizetype begin = 0;
        qsizetype end = 0;
        std::unique_ptr<KeyedArchiver> coder;
        std::vector<quint32> members; // the piece's own numbers of its members
        std::vector<quint32> numbers; // entry -> number in the whole archive
        std::vector<bool> dropped; // entries the whole archive holds already
        quint32 firstChunk = 0;
        quint32 chunks = 0;
        qint64 bytes = 0; // the text the piece keeps
    };

    bool encodePieces();
    bool membersDistinct();
    void number();
    quint64 numberShared(const KeyedArchiver::SharedEntry &shared, const std::vector<QString> &texts, quint64 &next,
                         bool &isNew);
    void place(Piece &piece);

    KeyedArchiver &m_whole;
    const KeyedArchiver::ObjectList &m_list;
    std::vector<Piece> m_pieces;
    std::vector<KeyedArchiver::ListedObject> m_listed;
};

} // namespace platform
