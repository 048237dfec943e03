#include "JournalFile.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::array<quint32, 256> kJournalCrcTable = [] {
    std::array<quint32, 256> table {};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}();

bool allZeroBytes(const char *data, qsizetype size)
{
    return std::all_of(data, data + size, [](char c) { return c == 0; });
}

} // namespace

quint32 JournalFile::crc32(const char *data, qsizetype size, quint32 crc)
{
    crc = ~crc;
    for (qsizetype i = 0; i < size; ++i)
        crc = kJournalCrcTable[(crc ^ quint8(data[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

QByteArray JournalFile::header(quint64 generation)
{
    QByteArray bytes(kMagic, sizeof kMagic);
    bytes.resize(kHeaderSize);
    qToLittleEndian(generation, bytes.data() + sizeof kMagic);
    return bytes;
}

QByteArray JournalFile::frame(const QByteArray &payload)
{
    QByteArray bytes(kFrameHeaderSize + payload.size(), Qt::Uninitialized);
    qToLittleEndian(quint32(payload.size()), bytes.data());
    std::memcpy(bytes.data() + kFrameHeaderSize, payload.constData(), size_t(payload.size()));
    quint32 crc = crc32(bytes.constData(), 4);
    crc = crc32(payload.constData(), payload.size(), crc);
    qToLittleEndian(crc, bytes.data() + 4);
    return bytes;
}

JournalFile::Contents JournalFile::parse(const QByteArray &bytes)
{
    Contents contents;
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0) {
        contents.ending = Ending::Foreign;
        return contents;
    }
    contents.generation = qFromLittleEndian<quint64>(bytes.constData() + sizeof kMagic);
    qsizetype at = kHeaderSize;
    const qsizetype size = bytes.size();
    while (at < size) {
        const qsizetype left = size - at;
        const char *start = bytes.constData() + at;
        if (allZeroBytes(start, left)) {
            contents.ending = Ending::CutOff;
            break;
        }
        if (left < kFrameHeaderSize) {
            contents.ending = Ending::CutOff;
            break;
        }
        const quint32 length = qFromLittleEndian<quint32>(start);
        if (length > kLargestPayload) {
            contents.ending = Ending::Damaged;
            break;
        }
        if (qsizetype(length) > left - kFrameHeaderSize) {
            contents.ending = Ending::CutOff;
            break;
        }
        quint32 crc = crc32(start, 4);
        crc = crc32(start + kFrameHeaderSize, length, crc);
        if (crc != qFromLittleEndian<quint32>(start + 4)) {
            contents.ending = Ending::Damaged;
            break;
        }
        contents.payloads.append(QByteArray(start + kFrameHeaderSize, length));
        at += kFrameHeaderSize + length;
    }
    contents.wholeLength = at < size && contents.ending != Ending::Whole ? at : size;
    return contents;
}
