// The feedback sounds of the grids and of tagging: two clicks, short bursts of filtered noise with a
// fast decay (the face click a little higher and drier than the photo click), and a soft low thump for a
// tag that lands on its faces.
#include "Sound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A fixed seed keeps every build's files identical.
class Noise
{
public:
    explicit Noise(std::uint32_t seed)
        : m_state(seed)
    { }
    float next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return float(m_state >> 8) / float(1u << 23) - 1.0f;
    }

private:
    std::uint32_t m_state;
};

int samplesFor(double seconds)
{
    return int(seconds * soundSampleRate);
}

// The clip scaled so that its loudest sample reaches `peak`.
std::vector<float> normalised(std::vector<float> samples, float peak)
{
    float loudest = 0;
    for (float s : samples)
        loudest = std::max(loudest, std::abs(s));
    if (loudest > 0)
        for (float &s : samples)
            s *= peak / loudest;
    return samples;
}

// Noise through a two-pole resonator at `pitch` Hz, with an attack of a millisecond and an exponential
// decay of `decay` seconds.
std::vector<float> click(double seconds, double pitch, double decay, float level, std::uint32_t seed)
{
    Noise noise(seed);
    const double r = 0.92, w = 2 * M_PI * pitch / soundSampleRate;
    const double a1 = 2 * r * std::cos(w), a2 = -r * r;
    double y1 = 0, y2 = 0;
    std::vector<float> out(samplesFor(seconds));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / soundSampleRate;
        const double envelope = std::min(1.0, t / 0.001) * std::exp(-t / decay);
        const double y = noise.next() * (1 - r) * 4 + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        out[i] = float(y * envelope);
    }
    return normalised(out, level);
}

// A sine that falls from 140 to 60 Hz under a soft attack and a 60 ms decay, with a touch of low noise.
std::vector<float> thump()
{
    Noise noise(7);
    std::vector<float> out(samplesFor(0.25));
    double phase = 0, lowNoise = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / soundSampleRate;
        const double pitch = 60 + 80 * std::exp(-t / 0.04);
        phase += 2 * M_PI * pitch / soundSampleRate;
        lowNoise += (noise.next() - lowNoise) * 0.02;
        const double envelope = std::min(1.0, t / 0.004) * std::exp(-t / 0.06);
        out[i] = float((std::sin(phase) * 0.7 + lowNoise * 0.6) * envelope);
    }
    return normalised(out, 0.85f);
}

std::vector<Sound> feedbackSounds()
{
    return {
        {QStringLiteral("photo_click"), [] { return click(0.06, 2500, 0.008, 0.8f, 1); }},
        {QStringLiteral("box_click"), [] { return click(0.045, 3800, 0.005, 0.75f, 2); }},
        {QStringLiteral("tag_land"), thump},
    };
}

const SoundSection feedback(feedbackSounds);

} // namespace
