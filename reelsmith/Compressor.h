#pragma once

#include "StageClock.h"

#include <QString>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

// Turns the renderer's frames into an H.264 movie in a QuickTime container: 640 x 480, a time scale of
// 600 with every frame 20 units long (1/30 s), no B-frames, key frames at most 150 frames apart, the
// average data rate of the device. Frames come as the GL read-back gives them (RGBA rows, bottom row
// first) and go to the encoder as pixels, converted once; nothing passes through image files.
//
// One movie at a time, on one thread. Every movie starts its timestamps at 0.
class Compressor
{
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    static constexpr int kFrameBytes = kWidth * kHeight * 4;
    static constexpr int kTimeScale = 600;
    static constexpr int kMinimumFrameDuration = 20;
    static constexpr int kMaximumKeyFrameInterval = 150;
    // The x264 preset of every movie (the benchmark's peer uses the same).
    static constexpr const char *kPreset = "medium";

    // Bytes per second: device 0 187,500, device 1 625,000, anything else 0 (constant quality).
    static int averageDataRateForDevice(int device);
    // The decode duration of an encoded frame in units of `timeScale`: its own, or one frame when the
    // encoder left it at 0.
    static qint64 decodeDuration(qint64 duration, int timeScale);

    Compressor() = default;
    ~Compressor();
    Compressor(const Compressor &) = delete;
    Compressor &operator=(const Compressor &) = delete;

    // Opens a new movie at the path (created or truncated); false with the reason in `error`.
    bool setUpOutputMovie(const QString &path, int averageDataRate, QString *error);
    // Encodes one frame of kFrameBytes and appends what the encoder gives back.
    bool compressFrame(const unsigned char *bottomUpRgba);
    // Makes the encoder give up the frames it holds and writes the movie's index; the movie is complete
    // only when this answers true.
    bool finishOutputMovie(QString *error);
    // Closes the movie without finishing it and deletes its file.
    void abandonOutputMovie();

    bool isOpen() const { return m_format != nullptr; }
    int framesCompressed() const { return m_framesCompressed; }
    const QString &lastError() const { return m_error; }
    // Since the movie was set up: turning the frames into the encoder's colours, and the encoder's own calls.
    const StageTime &conversionTime() const { return m_conversion; }
    const StageTime &encodingTime() const { return m_encoding; }

private:
    bool receivePackets();
    void close();
    bool fail(const QString &what, int code);

    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVStream *m_stream = nullptr;
    SwsContext *m_scaler = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    QString m_path;
    QString m_error;
    qint64 m_displayTime = 0;
    int m_framesCompressed = 0;
    StageTime m_conversion;
    StageTime m_encoding;
};
