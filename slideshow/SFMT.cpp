#include "SFMT.h"

#include <Clock.h>

namespace {

constexpr int kPos1 = 122;
constexpr int kSl1 = 18;
constexpr int kSl2 = 1; // bytes
constexpr int kSr1 = 11;
constexpr int kSr2 = 1; // bytes
constexpr uint32_t kMask[4] = {0xdfffffefU, 0xddfecb7fU, 0xbffaffffU, 0xbffffff6U};
constexpr uint32_t kParity[4] = {0x00000001U, 0x00000000U, 0x00000000U, 0x13c9e684U};

struct W128
{
    uint32_t u[4];
};

W128 shiftLeft128(const uint32_t *in, int bytes)
{
    const uint64_t th = (uint64_t(in[3]) << 32) | in[2];
    const uint64_t tl = (uint64_t(in[1]) << 32) | in[0];
    uint64_t oh = th << (bytes * 8);
    const uint64_t ol = tl << (bytes * 8);
    oh |= tl >> (64 - bytes * 8);
    return {{uint32_t(ol), uint32_t(ol >> 32), uint32_t(oh), uint32_t(oh >> 32)}};
}

W128 shiftRight128(const uint32_t *in, int bytes)
{
    const uint64_t th = (uint64_t(in[3]) << 32) | in[2];
    const uint64_t tl = (uint64_t(in[1]) << 32) | in[0];
    const uint64_t oh = th >> (bytes * 8);
    uint64_t ol = tl >> (bytes * 8);
    ol |= th << (64 - bytes * 8);
    return {{uint32_t(ol), uint32_t(ol >> 32), uint32_t(oh), uint32_t(oh >> 32)}};
}

void recursion(uint32_t *r, const uint32_t *a, const uint32_t *b, const uint32_t *c, const uint32_t *d)
{
    const W128 x = shiftLeft128(a, kSl2);
    const W128 y = shiftRight128(c, kSr2);
    for (int k = 0; k < 4; ++k)
        r[k] = a[k] ^ x.u[k] ^ ((b[k] >> kSr1) & kMask[k]) ^ y.u[k] ^ (d[k] << kSl1);
}

uint32_t mix1(uint32_t x)
{
    return (x ^ (x >> 27)) * uint32_t(1664525UL);
}

uint32_t mix2(uint32_t x)
{
    return (x ^ (x >> 27)) * uint32_t(1566083941UL);
}

} // namespace

void SFMT::init_gen_rand(uint32_t seed)
{
    m_state[0] = seed;
    for (int i = 1; i < kN32; ++i)
        m_state[size_t(i)] = 1812433253UL * (m_state[size_t(i - 1)] ^ (m_state[size_t(i - 1)] >> 30)) + uint32_t(i);
    m_index = kN32;
    certifyPeriod();
}

void SFMT::init_by_array(const QList<uint32_t> &key)
{
    const int size = kN32;
    const int lag = 11; // for a state of 624 words
    const int mid = (size - lag) / 2;
    auto at = [this](int i) -> uint32_t & { return m_state[size_t(i % kN32)]; };

    m_state.fill(0x8b8b8b8bU);
    const int keyLength = int(key.size());
    int count = keyLength + 1 > kN32 ? keyLength + 1 : kN32;
    uint32_t r = mix1(m_state[0] ^ m_state[size_t(mid)] ^ m_state[kN32 - 1]);
    m_state[size_t(mid)] += r;
    r += uint32_t(keyLength);
    m_state[size_t(mid + lag)] += r;
    m_state[0] = r;
    --count;
    int i = 1;
    int j = 0;
    for (; j < count && j < keyLength; ++j) {
        r = mix1(at(i) ^ at(i + mid) ^ at(i + kN32 - 1));
        at(i + mid) += r;
        r += key[j] + uint32_t(i);
        at(i + mid + lag) += r;
        at(i) = r;
        i = (i + 1) % kN32;
    }
    for (; j < count; ++j) {
        r = mix1(at(i) ^ at(i + mid) ^ at(i + kN32 - 1));
        at(i + mid) += r;
        r += uint32_t(i);
        at(i + mid + lag) += r;
        at(i) = r;
        i = (i + 1) % kN32;
    }
    for (j = 0; j < kN32; ++j) {
        r = mix2(at(i) + at(i + mid) + at(i + kN32 - 1));
        at(i + mid) ^= r;
        r -= uint32_t(i);
        at(i + mid + lag) ^= r;
        at(i) = r;
        i = (i + 1) % kN32;
    }
    m_index = kN32;
    certifyPeriod();
}

uint32_t SFMT::gen_rand32()
{
    if (m_index >= kN32) {
        generateAll();
        m_index = 0;
    }
    return m_state[size_t(m_index++)];
}

void SFMT::seedWithCurrentTime()
{
    init_gen_rand(uint32_t(platform::Clock::current().now().toSecsSinceEpoch()));
}

void SFMT::generateAll()
{
    uint32_t *s = m_state.data();
    const uint32_t *r1 = s + 4 * (kN - 2);
    const uint32_t *r2 = s + 4 * (kN - 1);
    int i = 0;
    for (; i < kN - kPos1; ++i) {
        recursion(s + 4 * i, s + 4 * i, s + 4 * (i + kPos1), r1, r2);
        r1 = r2;
        r2 = s + 4 * i;
    }
    for (; i < kN; ++i) {
        recursion(s + 4 * i, s + 4 * i, s + 4 * (i + kPos1 - kN), r1, r2);
        r1 = r2;
        r2 = s + 4 * i;
    }
}

void SFMT::certifyPeriod()
{
    uint32_t inner = 0;
    for (int i = 0; i < 4; ++i)
        inner ^= m_state[size_t(i)] & kParity[i];
    for (int shift = 16; shift > 0; shift >>= 1)
        inner ^= inner >> shift;
    if (inner & 1)
        return;
    for (int i = 0; i < 4; ++i) {
        uint32_t bit = 1;
        for (int j = 0; j < 32; ++j, bit <<= 1)
            if (bit & kParity[i]) {
                m_state[size_t(i)] ^= bit;
                return;
            }
    }
}
