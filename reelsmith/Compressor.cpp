#include "Compressor.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

QString ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

int Compressor::averageDataRateForDevice(int device)
{
    switch (device) {
    case 0:
        return 187500;
    case 1:
        return 625000;
    default:
        return 0;
    }
}

qint64 Compressor::decodeDuration(qint64 duration, int timeScale)
{
    return duration != 0 ? duration : qint64(kMinimumFrameDuration) * timeScale / kTimeScale;
}

Compressor::~Compressor()
{
    close();
}

bool Compressor::fail(const QString &what, int code)
{
    m_error = code < 0 ? QStringLiteral("%1: %2").arg(what, ffmpegError(code)) : what;
    return false;
}

bool Compressor::setUpOutputMovie(const QString &path, int averageDataRate, QString *error)
{
    // The encoder's own chatter is not the renderer's to show.
    av_log_set_level(AV_LOG_ERROR);
    abandonOutputMovie();
    m_path = path;
    m_error.clear();
    m_displayTime = 0;
    m_framesCompressed = 0;
    m_conversion = {};
    m_queueWait = {};
    m_encoding = {};
    auto failed = [&](const QString &what, int code) {
        fail(what, code);
        if (error)
            *error = m_error;
        abandonOutputMovie();
        return false;
    };

    const QByteArray file = QFile::encodeName(path);
    int code = avformat_alloc_output_context2(&m_format, nullptr, "mov", file.constData());
    if (code < 0 || !m_format)
        return failed(QStringLiteral("cannot make a movie"), code);
    const AVCodec *encoder = avcodec_find_encoder_by_name("libx264");
    if (!encoder)
        return failed(QStringLiteral("no H.264 encoder"), 0);
    m_codec = avcodec_alloc_context3(encoder);
    m_stream = avformat_new_stream(m_format, nullptr);
    m_packet = av_packet_alloc();
    if (!m_codec || !m_stream || !m_packet)
        return failed(QStringLiteral("out of memory"), 0);

    m_codec->width = kWidth;
    m_codec->height = kHeight;
    m_codec->pix_fmt = AV_PIX_FMT_YUV420P;
    m_codec->time_base = AVRational {1, kTimeScale};
    m_codec->framerate = AVRational {kTimeScale / kMinimumFrameDuration, 1};
    m_codec->gop_size = kMaximumKeyFrameInterval;
    m_codec->max_b_frames = 0;
    m_codec->profile = FF_PROFILE_H264_BASELINE;
    m_codec->colorspace = AVCOL_SPC_SMPTE170M;
    m_codec->color_primaries = AVCOL_PRI_SMPTE170M;
    m_codec->color_trc = AVCOL_TRC_SMPTE170M;
    m_codec->color_range = AVCOL_RANGE_MPEG;
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(m_codec->priv_data, "preset", kPreset, 0);
    av_opt_set(m_codec->priv_data, "profile", "baseline", 0);
    if (averageDataRate > 0) {
        m_codec->bit_rate = qint64(averageDataRate) * 8;
    } else {
        av_opt_set(m_codec->priv_data, "crf", "20", 0);
    }
    code = avcodec_open2(m_codec, encoder, nullptr);
    if (code < 0)
        return failed(QStringLiteral("cannot open the H.264 encoder"), code);
    code = avcodec_parameters_from_context(m_stream->codecpar, m_codec);
    if (code < 0)
        return failed(QStringLiteral("cannot describe the video track"), code);
    m_stream->time_base = m_codec->time_base;
    m_stream->avg_frame_rate = m_codec->framerate;

    for (int i = 0; i < kQueuedFrames; ++i) {
        AVFrame *frame = av_frame_alloc();
        if (!frame)
            return failed(QStringLiteral("out of memory"), 0);
        m_frames.push_back(frame);
        frame->format = m_codec->pix_fmt;
        frame->width = kWidth;
        frame->height = kHeight;
        code = av_frame_get_buffer(frame, 0);
        if (code < 0)
            return failed(QStringLiteral("out of memory"), code);
    }
    m_scaler = sws_getContext(kWidth, kHeight, AV_PIX_FMT_RGBA, kWidth, kHeight, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                              nullptr, nullptr, nullptr);
    if (!m_scaler)
        return failed(QStringLiteral("cannot convert the frames"), 0);

    code = avio_open(&m_format->pb, file.constData(), AVIO_FLAG_WRITE);
    if (code < 0)
        return failed(QStringLiteral("cannot write %1").arg(path), code);
    AVDictionary *options = nullptr;
    av_dict_set(&options, "video_track_timescale", QByteArray::number(kTimeScale).constData(), 0);
    code = avformat_write_header(m_format, &options);
    av_dict_free(&options);
    if (code < 0)
        return failed(QStringLiteral("cannot start the movie"), code);
    {
        std::lock_guard lock(m_queueMutex);
        m_freeFrames = m_frames;
        m_queuedFrames.clear();
        m_stopEncoder = false;
        m_dropQueuedFrames = false;
        m_encoderError.clear();
    }
    m_encoder = std::thread([this] { encodeQueuedFrames(); });
    return true;
}

bool Compressor::compressFrame(const unsigned char *bottomUpRgba)
{
    if (!m_format || !bottomUpRgba)
        return fail(QStringLiteral("no movie is open"), 0);
    AVFrame *frame = nullptr;
    {
        const StageClock clock(m_queueWait);
        std::unique_lock lock(m_queueMutex);
        m_queueChanged.wait(lock, [this] { return !m_freeFrames.empty() || !m_encoderError.isEmpty(); });
        if (!m_encoderError.isEmpty())
            return fail(m_encoderError, 0);
        frame = m_freeFrames.back();
        m_freeFrames.pop_back();
    }
    // The encoder has let go of the frame's pixels (it copies them): this only checks.
    int code = av_frame_make_writable(frame);
    if (code < 0) {
        std::lock_guard lock(m_queueMutex);
        m_freeFrames.push_back(frame);
        return fail(QStringLiteral("out of memory"), code);
    }
    {
        const StageClock clock(m_conversion);
        // The read-back's last row is the frame's top: start there and walk up with a negative stride.
        const uint8_t *source[1] = {bottomUpRgba + qsizetype(kHeight - 1) * kWidth * 4};
        const int stride[1] = {-kWidth * 4};
        sws_scale(m_scaler, source, stride, 0, kHeight, frame->data, frame->linesize);
    }
    frame->pts = m_displayTime;
    m_displayTime += kMinimumFrameDuration;
    {
        std::lock_guard lock(m_queueMutex);
        m_queuedFrames.push_back(frame);
    }
    m_queueChanged.notify_all();
    ++m_framesCompressed;
    return true;
}

void Compressor::encodeQueuedFrames()
{
    for (;;) {
        AVFrame *frame = nullptr;
        {
            std::unique_lock lock(m_queueMutex);
            m_queueChanged.wait(lock, [this] { return !m_queuedFrames.empty() || m_stopEncoder; });
            if (m_dropQueuedFrames || !m_encoderError.isEmpty()) {
                m_freeFrames.insert(m_freeFrames.end(), m_queuedFrames.begin(), m_queuedFrames.end());
                m_queuedFrames.clear();
            }
            if (m_queuedFrames.empty()) {
                if (m_stopEncoder)
                    return;
                continue;
            }
            frame = m_queuedFrames.front();
            m_queuedFrames.pop_front();
        }
        QString error;
        {
            const StageClock clock(m_encoding);
            error = encode(frame);
        }
        {
            std::lock_guard lock(m_queueMutex);
            m_freeFrames.push_back(frame);
            if (m_encoderError.isEmpty())
                m_encoderError = error;
        }
        m_queueChanged.notify_all();
    }
}

QString Compressor::encode(const AVFrame *frame)
{
    const int code = avcodec_send_frame(m_codec, frame);
    if (code < 0)
        return QStringLiteral("%1: %2").arg(frame ? QStringLiteral("the encoder refused a frame")
                                                  : QStringLiteral("the encoder failed"),
                                            ffmpegError(code));
    return receivePackets();
}

QString Compressor::receivePackets()
{
    for (;;) {
        int code = avcodec_receive_packet(m_codec, m_packet);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
            return QString();
        if (code < 0)
            return QStringLiteral("the encoder failed: %1").arg(ffmpegError(code));
        m_packet->duration = decodeDuration(m_packet->duration, m_codec->time_base.den);
        m_packet->stream_index = m_stream->index;
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
        code = av_interleaved_write_frame(m_format, m_packet);
        av_packet_unref(m_packet);
        if (code < 0)
            return QStringLiteral("cannot write the movie: %1").arg(ffmpegError(code));
    }
}

void Compressor::stopEncoderThread(bool dropQueuedFrames)
{
    if (!m_encoder.joinable())
        return;
    {
        std::lock_guard lock(m_queueMutex);
        m_stopEncoder = true;
        m_dropQueuedFrames = dropQueuedFrames;
    }
    m_queueChanged.notify_all();
    m_encoder.join();
}

bool Compressor::finishOutputMovie(QString *error)
{
    bool ok = m_format != nullptr;
    if (!ok)
        fail(QStringLiteral("no movie is open"), 0);
    if (ok) {
        // The queued frames are encoded first; then the encoder gives up the ones it holds.
        stopEncoderThread(false);
        QString failure = m_encoderError;
        if (failure.isEmpty()) {
            const StageClock clock(m_encoding);
            failure = encode(nullptr);
        }
        ok = failure.isEmpty() || fail(failure, 0);
    }
    if (ok) {
        const int code = av_write_trailer(m_format);
        ok = code >= 0 || fail(QStringLiteral("cannot finish the movie"), code);
    }
    if (ok && m_format->pb) {
        const int code = avio_closep(&m_format->pb);
        ok = code >= 0 || fail(QStringLiteral("cannot close the movie"), code);
    }
    if (!ok) {
        if (error)
            *error = m_error;
        abandonOutputMovie();
        return false;
    }
    close();
    return true;
}

void Compressor::abandonOutputMovie()
{
    const bool hadMovie = m_format != nullptr;
    close();
    if (hadMovie && !m_path.isEmpty())
        QFile::remove(m_path);
}

void Compressor::close()
{
    stopEncoderThread(true);
    if (m_format && m_format->pb)
        avio_closep(&m_format->pb);
    avformat_free_context(m_format);
    m_format = nullptr;
    m_stream = nullptr;
    avcodec_free_context(&m_codec);
    for (AVFrame *&frame : m_frames)
        av_frame_free(&frame);
    m_frames.clear();
    av_packet_free(&m_packet);
    sws_freeContext(m_scaler);
    m_scaler = nullptr;
}
