#pragma once

#include <QList>

#include <array>
#include <cstdint>

// The SIMD-oriented Fast Mersenne Twister, parameter set SFMT-19937 (122-18-1-11-1), giving 32-bit outputs.
// Written in plain integer arithmetic; its output matches the reference generator number for number.
class SFMT
{
public:
    SFMT() { init_gen_rand(0); }

    void init_gen_rand(uint32_t seed);
    void init_by_array(const QList<uint32_t> &key);
    uint32_t gen_rand32();

    // Seeds with the clock's current time in whole seconds, as the smart slideshows do before each pick.
    void seedWithCurrentTime();

private:
    static constexpr int kN = 156; // 128-bit words of state
    static constexpr int kN32 = kN * 4;

    void generateAll();
    void certifyPeriod();

    std::array<uint32_t, kN32> m_state {};
    int m_index = kN32;
};
