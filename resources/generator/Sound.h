#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

// One named sound of the program and the function that makes its samples (mono, -1 to 1, at
// soundSampleRate). The file is written as "<name>.wav", 16-bit PCM.
struct Sound
{
    QString name;
    std::function<std::vector<float>()> make;
};

constexpr int soundSampleRate = 44100;

// Every named sound, gathered from the SoundSections of this folder.
std::vector<Sound> soundTable();

// A group of sounds, registered from its own source file:
//     static const SoundSection clicks(clickSounds);   // std::vector<Sound> clickSounds();
struct SoundSection
{
    explicit SoundSection(std::vector<Sound> (*make)());
};

// The samples as a RIFF/WAVE file: mono, 16-bit PCM; samples beyond -1..1 are clipped.
QByteArray waveFile(const std::vector<float> &samples, int sampleRate = soundSampleRate);
