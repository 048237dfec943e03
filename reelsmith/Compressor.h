#pragma once

#include "StageClock.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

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
// The caller's thread converts each frame and queues it; an encoder thread of the movie feeds the encoder and
// writes what it gives back, so that the caller (and the renderer behind it) goes on while the encoder works. A
// full queue holds the caller until the encoder has taken a frame. An encoder failure is answered by the next
// call. One movie at a time, driven from one thread. Every movie starts its timestamps at 0.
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
    // Converted frames that may wait for the encoder (about 15 MB): they absorb the render's and the encoder's
    // unevenness, so that a slow stretch of drawing does not leave the encoder's threads idle.
    static constexpr int kQueuedFrames = 32;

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
    // Converts one frame of kFrameBytes and queues it for the encoder (the caller's buffer is free again on
    // return); false when the movie has failed.
    bool compressFrame(const unsigned char *bottomUpRgba);
    // Makes the encoder give up the frames it holds and writes the movie's index; the movie is complete
    // only when this answers true.
    bool finishOutputMovie(QString *error);
    // Closes the movie without finishing it and deletes its file.
    void abandonOutputMovie();

    bool isOpen() const { return m_format != nullptr; }
    int framesCompressed() const { return m_framesCompressed; }
    const QString &lastError() const { return m_error; }
    // Of the last movie, once it is finished: turning the frames into the encoder's colours, waiting for room in
    // the queue, and the encoder thread's calls to the encoder and the movie writer.
    const StageTime &conversionTime() const { return m_conversion; }
    const StageTime &queueWaitTime() const { return m_queueWait; }
    const StageTime &encodingTime() const { return m_encoding; }

private:
    // The encoder thread: takes the queued frames in order until it is told to stop.
    void encodeQueuedFrames();
    // Sends one frame (nullptr: the end) and writes the packets it gives back; the failure, or empty.
    QString encode(const AVFrame *frame);
    QString receivePackets();
    // Lets the encoder thread finish the queued frames (or drop them) and joins it.
    void stopEncoderThread(bool dropQueuedFrames);
    void close();
    bool fail(const QString &what, int code);

    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVStream *m_stream = nullptr;
    SwsContext *m_scaler = nullptr;
    // Every frame of the queue is in m_freeFrames, in m_queuedFrames or with the thread that works on it.
    std::vector<AVFrame *> m_frames;
    AVPacket *m_packet = nullptr;
    std::thread m_encoder;

    // Guarded by m_queueMutex.
    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::vector<AVFrame *> m_freeFrames;
    std::deque<AVFrame *> m_queuedFrames;
    bool m_stopEncoder = false;
    bool m_dropQueuedFrames = false;
    QString m_encoderError;

    QString m_path;
    QString m_error;
    qint64 m_displayTime = 0;
    int m_framesCompressed = 0;
    StageTime m_conversion;
    StageTime m_queueWait;
    // Written by the encoder thread.
    StageTime m_encoding;
};
