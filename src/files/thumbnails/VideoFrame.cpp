#include "VideoFrame.h"

#include "platform/media/FfmpegHandles.h"
#include "platform/media/FfmpegLog.h"
#include "ImageDecoding.h"

#include <QTransform>
#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

namespace tavrin::files {
namespace {

// A file whose first frame needs more packets than this is not worth a thumbnail.
constexpr int kMaxPackets = 2000;

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct ScalerFreer {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

using Format = std::unique_ptr<AVFormatContext, FormatCloser>;
using Codec = ffmpeg::CodecContext;
using ffmpeg::Frame;
using ffmpeg::Packet;
using Scaler = std::unique_ptr<SwsContext, ScalerFreer>;

// The containers a movie file can be (MPEG-4 and QuickTime, AVI, Matroska and WebM). Left to probe
// freely, a playlist or file list under a movie's name would open whatever files it lists.
constexpr const char* kMovieDemuxers = "mov,avi,matroska";

Format openFormat(const QString& path) {
    ffmpeg::routeLogThroughOurs();
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr) {
        return nullptr;
    }
    raw->format_whitelist = av_strdup(kMovieDemuxers);
    raw->protocol_whitelist = av_strdup("file");
    if (raw->format_whitelist == nullptr || raw->protocol_whitelist == nullptr) {
        avformat_free_context(raw);
        return nullptr;
    }
    // "file:" keeps a colon in the name from being read as another protocol. On failure the call
    // frees the context itself.
    const QByteArray url = "file:" + path.toUtf8();
    const int opened = avformat_open_input(&raw, url.constData(), nullptr, nullptr);
    if (opened < 0) {
        return nullptr;
    }
    Format format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
        return nullptr;
    }
    return format;
}

Codec openDecoder(const AVStream& stream, const AVCodec& decoder) {
    Codec codec(avcodec_alloc_context3(&decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream.codecpar) < 0 ||
        avcodec_open2(codec.get(), &decoder, nullptr) < 0) {
        return nullptr;
    }
    return codec;
}

// Feeds the stream's packets to the decoder until it gives its first frame.
Frame decodeFirstFrame(AVFormatContext& format, AVCodecContext& codec, int streamIndex) {
    Frame frame(av_frame_alloc());
    Packet packet(av_packet_alloc());
    if (!frame || !packet) {
        return nullptr;
    }
    for (int packets = 0; packets < kMaxPackets; ++packets) {
        const bool ended = av_read_frame(&format, packet.get()) < 0;
        if (!ended && packet->stream_index != streamIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        // At the end an empty packet drains the frames the decoder still holds.
        const int sent = avcodec_send_packet(&codec, ended ? nullptr : packet.get());
        av_packet_unref(packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            return nullptr;
        }
        const int received = avcodec_receive_frame(&codec, frame.get());
        if (received == 0) {
            return frame;
        }
        if (received != AVERROR(EAGAIN) || ended) {
            return nullptr;
        }
    }
    return nullptr;
}

// The frame's size on screen: its pixels stretched by their aspect ratio.
QSize displaySize(const AVFrame& frame) {
    const AVRational aspect = frame.sample_aspect_ratio;
    if (aspect.num <= 0 || aspect.den <= 0) {
        return {frame.width, frame.height};
    }
    const double width = frame.width * av_q2d(aspect);
    return {std::max(1, static_cast<int>(std::lround(std::min(width, double(kMaxSourceSide))))),
            frame.height};
}

QImage scaledImage(const AVFrame& frame, QSize size) {
    const auto sourceFormat = static_cast<AVPixelFormat>(frame.format);
    Scaler scaler(sws_getContext(frame.width, frame.height, sourceFormat, size.width(), size.height(),
                                 AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler) {
        return {};
    }
    QImage image(size, QImage::Format_RGB888);
    if (image.isNull()) {
        return {};
    }
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) !=
        size.height()) {
        return {};
    }
    return image;
}

// The clockwise turn the stream asks for, in degrees.
double displayRotation(const AVStream& stream) {
    size_t length = 0;
    const uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &length);
    if (matrix == nullptr || length < 9 * sizeof(int32_t)) {
        return 0;
    }
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    return std::isfinite(counterClockwise) ? -counterClockwise : 0;
}

} // namespace

QImage videoFirstFrame(const QString& path, int pixelLimit) {
    Format format = openFormat(path);
    if (!format) {
        return {};
    }
    const AVCodec* decoder = nullptr;
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (streamIndex < 0 || decoder == nullptr) {
        return {};
    }
    const AVStream& stream = *format->streams[streamIndex];
    // The container's claim is checked before anything is decoded, the frame's own size after.
    if (!isAcceptableSourceSize({stream.codecpar->width, stream.codecpar->height})) {
        return {};
    }
    Codec codec = openDecoder(stream, *decoder);
    if (!codec) {
        return {};
    }
    const Frame frame = decodeFirstFrame(*format, *codec, streamIndex);
    if (!frame || !isAcceptableSourceSize({frame->width, frame->height})) {
        return {};
    }
    QImage image = scaledImage(*frame, fittedSize(displaySize(*frame), pixelLimit));
    const double rotation = displayRotation(stream);
    if (!image.isNull() && rotation != 0) {
        image = image.transformed(QTransform().rotate(rotation));
    }
    return image;
}

} // namespace tavrin::files
