/*
 * Collects the program's sounds and encodes samples as WAV bytes. Each SoundSection constructor
 * adds its maker function to one shared list, and soundTable later calls those makers in the order
 * they were registered.
 */
#include "Sound.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

std::vector<std::vector<Sound> (*)()> &sections()
{
    // A function-local static is built on first use, so a SoundSection constructed while another
    // file's statics are set up still finds a ready list.
    static std::vector<std::vector<Sound> (*)()> list;
    return list;
}

void appendTag(QByteArray &out, const char *tag)
{
    out.append(tag, 4);
}

template<typename T> void appendLittle(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

} // namespace

SoundSection::SoundSection(std::vector<Sound> (*make)())
{
    sections().push_back(make);
}

std::vector<Sound> soundTable()
{
    std::vector<Sound> all;
    for (auto make : sections()) {
        std::vector<Sound> more = make();
        all.insert(all.end(), more.begin(), more.end());
    }
    return all;
}

QByteArray waveFile(const std::vector<float> &samples, int sampleRate)
{
    const quint32 dataSize = quint32(samples.size() * 2);
    QByteArray out;
    out.reserve(int(44 + dataSize));
    appendTag(out, "RIFF");
    // This size leaves out the tag and the size field themselves: 100 samples give 200 data bytes,
    // 236 here and a file of 244.
    appendLittle<quint32>(out, 36 + dataSize);
    appendTag(out, "WAVE");
    appendTag(out, "fmt ");
    appendLittle<quint32>(out, 16);
    appendLittle<quint16>(out, 1); // PCM
    appendLittle<quint16>(out, 1); // mono
    appendLittle<quint32>(out, quint32(sampleRate));
    appendLittle<quint32>(out, quint32(sampleRate * 2));
    appendLittle<quint16>(out, 2);
    appendLittle<quint16>(out, 16);
    appendTag(out, "data");
    appendLittle<quint32>(out, dataSize);
    // Clamping first keeps the rounded value within -32767 to 32767, so the cast to 16 bits cannot
    // wrap.
    for (float s : samples)
        appendLittle<qint16>(out, qint16(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f)));
    return out;
}
