#include "JournalFile.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// CRC-32 (the polynomial of zip and PNG) eight bytes at a time: table k gives a byte's share k bytes further on.
constexpr std::array<std::array<quint32, 256>, 8> kJournalCrcTables = [] {
    std::array<std::array<quint32, 256>, 8> tables {};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][i] = c;
    }
    for (quint32 i = 0; i < 256; ++i)
        for (size_t k = 1; k < tables.size(); ++k)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    return tables;
}();

bool allZeroBytes(const char *data, qsizetype size)
{
    return std::all_of(data, data + size, [](char c) { return c == 0; });
}

} // namespace

quint32 JournalFile::crc32(const char *data, qsizetype size, quint32 crc)
{
    const auto &t = kJournalCrcTables;
    crc = ~crc;
    for (; size >= 8; data += 8, size -= 8) {
        const quint32 low = qFromLittleEndian<quint32>(data) ^ crc;
        const quint32 high = qFromLittleEndian<quint32>(data + 4);
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24]
            ^ t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    }
    for (; size > 0; ++data, --size)
        crc = t[0][(crc ^ quint8(*data)) & 0xFF] ^ (crc >> 8);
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
