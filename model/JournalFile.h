#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// The layout of one file of the library's change journal: a header (eight bytes of magic, the file's
// generation as 8 bytes little-endian), then one frame per change set: its length (4 bytes), a CRC-32 of the
// length and the payload (4 bytes), the payload. A frame is whole or it is not there: a reader takes the frames
// up to the first that is cut off or does not match its checksum and ignores the rest.
class JournalFile
{
public:
    static constexpr char kMagic[8] = {'C', 'V', 'J', 'O', 'U', 'R', '0', '1'};
    static constexpr qsizetype kHeaderSize = 16;
    static constexpr qsizetype kFrameHeaderSize = 8;
    // No change set is larger: a length beyond it is damage, not a frame cut off.
    static constexpr quint32 kLargestPayload = 1u << 30;

    static QByteArray header(quint64 generation);
    static QByteArray frame(const QByteArray &payload);
    static quint32 crc32(const char *data, qsizetype size, quint32 crc = 0);

    enum class Ending {
        Whole, // every byte belongs to a whole frame
        CutOff, // the last frame stops short (a write a crash or a power cut interrupted), or zeros follow
        Damaged, // a frame does not match its checksum, or its length is impossible
        Foreign, // no journal's header: nothing is taken
    };
    struct Contents
    {
        Ending ending = Ending::Whole;
        quint64 generation = 0;
        QList<QByteArray> payloads;
        // The length of the header and the whole frames.
        qsizetype wholeLength = 0;
    };
    static Contents parse(const QByteArray &bytes);
};
