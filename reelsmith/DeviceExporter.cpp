/*
 * Repackages a rendered movie for a player without encoding it again. exportMovie() reserves a
 * temporary name in the destination's folder, has remux() copy the packets into it, sets the
 * file's mode, renames it over the destination and then deletes the source. remux() returns an
 * empty string for success, otherwise the reason that exportMovie() passes on.
 */
#include "DeviceExporter.h"
#include "UserFileMode.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

QString ffmpegError(const QString &what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QStringLiteral("%1: %2").arg(what, QString::fromUtf8(text));
}

// Copies every packet of the source's one video stream into a new file of the container `format`.
QString remux(const QByteArray &source, const QByteArray &target, const char *format)
{
    AVFormatContext *input = nullptr;
    AVFormatContext *output = nullptr;
    AVPacket *packet = av_packet_alloc();
    QString error;
    // The exits below all go through this clean-up, so it must cope with whatever was not opened
    // yet: the libav calls used here accept null, and the output is closed only if it has a file.
    // Early returns set error first, then return finish()'s copy of it.
    auto finish = [&] {
        avformat_close_input(&input);
        if (output && output->pb)
            avio_closep(&output->pb);
        avformat_free_context(output);
        av_packet_free(&packet);
        return error;
    };
    int code = avformat_open_input(&input, source.constData(), nullptr, nullptr);
    if (code < 0)
        return error = ffmpegError(QStringLiteral("cannot open the rendered movie"), code), finish();
    code = avformat_find_stream_info(input, nullptr);
    if (code < 0 || input->nb_streams != 1 || input->streams[0]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        return error = QStringLiteral("the rendered movie is not one video track"), finish();
    code = avformat_alloc_output_context2(&output, nullptr, format, target.constData());
    if (code < 0 || !packet)
        return error = ffmpegError(QStringLiteral("cannot make the export"), code), finish();
    AVStream *in = input->streams[0];
    AVStream *out = avformat_new_stream(output, nullptr);
    if (!out || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0)
        return error = QStringLiteral("cannot describe the exported track"), finish();
    // Zero lets the muxer choose the tag that suits its own container; the source's tag may not be
    // valid there.
    out->codecpar->codec_tag = 0;
    out->time_base = in->time_base;
    out->avg_frame_rate = in->avg_frame_rate;
    code = avio_open(&output->pb, target.constData(), AVIO_FLAG_WRITE);
    if (code < 0)
        return error = ffmpegError(QStringLiteral("cannot write the export"), code), finish();
    AVDictionary *options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    // Asks for the source's own tick, so that a time base of 1/600 stays 1/600 and frame times
    // need no rounding.
    av_dict_set(&options, "video_track_timescale", QByteArray::number(in->time_base.den).constData(), 0);
    code = avformat_write_header(output, &options);
    av_dict_free(&options);
    if (code < 0)
        return error = ffmpegError(QStringLiteral("cannot start the export"), code), finish();
    while ((code = av_read_frame(input, packet)) >= 0) {
        packet->stream_index = out->index;
        // Writing the header may have changed the output's time base. With 1/600 in and 1/1200
        // out, a time of 20 becomes 40.
        av_packet_rescale_ts(packet, in->time_base, out->time_base);
        packet->pos = -1;
        code = av_interleaved_write_frame(output, packet);
        av_packet_unref(packet);
        if (code < 0)
            return error = ffmpegError(QStringLiteral("cannot write the export"), code), finish();
    }
    // A read error ends the loop too; taking it for the end would pass off a shortened movie as
    // complete.
    if (code != AVERROR_EOF)
        return error = ffmpegError(QStringLiteral("cannot read the rendered movie"), code), finish();
    code = av_write_trailer(output);
    if (code < 0)
        return error = ffmpegError(QStringLiteral("cannot finish the export"), code), finish();
    // Closed here rather than in finish(), because the last buffered bytes may fail to be written
    // only now. The call also clears the pointer, so finish() does not close it twice.
    code = avio_closep(&output->pb);
    if (code < 0)
        return error = ffmpegError(QStringLiteral("cannot close the export"), code), finish();
    return finish();
}

} // namespace

bool DeviceExporter::exportMovie(const QString &source, const QString &destination, QString *error)
{
    const QFileInfo target(destination);
    // Being in the destination's folder lets rename() replace the destination in one step, without
    // crossing file systems.
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.Reelsmith-XXXXXX.m4v"));
    if (!temporary.open()) {
        if (error)
            *error = QStringLiteral("cannot write in %1").arg(target.absolutePath());
        return false;
    }
    temporary.close();
    // A ".mov" file is a QuickTime movie, brand and all, whatever the device; anything else is an M4V file.
    const char *format = target.suffix().compare(QLatin1String("mov"), Qt::CaseInsensitive) == 0 ? "mov" : "ipod";
    const QString failure = remux(QFile::encodeName(source), QFile::encodeName(temporary.fileName()), format);
    if (failure.isEmpty()) {
        UserFileMode::apply(temporary.fileName());
        if (::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(destination).constData())
            == 0) {
            // The temporary name no longer exists. On the failing paths auto-removal stays on and
            // deletes the partial file.
            temporary.setAutoRemove(false);
            QFile::remove(source);
            return true;
        }
    }
    if (error)
        *error = failure.isEmpty() ? QStringLiteral("cannot put the export at %1").arg(destination) : failure;
    return false;
}
