/*
 * Reads a movie's facts and its first picture by feeding a QIODevice to FFmpeg through callbacks.
 * read() opens the container, picks the video track, checks its size, opens a decoder and has
 * firstFrame() decode until a picture comes out. toImage() then converts that picture to RGBA, and
 * the track's display matrix decides how it is turned. Each stage can fail, and each failure ends
 * in an empty result, with the FFmpeg objects freed by their owners.
 */
#include "MovieReader.h"

#include "platform/media/FfmpegHandles.h"
#include "platform/media/FfmpegLog.h"

#include <QIODevice>
#include <QTransform>
#include <cmath>
#include <memory>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace tavrin::photostore {
namespace {

constexpr int ioBufferSize = 64 * 1024;

// FFmpeg expects an error code at the end of the data, not a count of zero, so the two are told
// apart here.
int readPacket(void* opaque, uint8_t* buffer, int size) {
    auto* device = static_cast<QIODevice*>(opaque);
    const qint64 read = device->read(reinterpret_cast<char*>(buffer), size);
    if (read < 0) {
        return AVERROR(EIO);
    }
    return read == 0 ? AVERROR_EOF : int(read);
}

int64_t seekDevice(void* opaque, int64_t offset, int whence) {
    auto* device = static_cast<QIODevice*>(opaque);
    // AVSEEK_FORCE is a flag that can be combined with the other values, so it is masked out
    // before they are compared.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        // Asks for the size and must leave the position alone.
        return device->size();
    case SEEK_SET:
        break;
    case SEEK_CUR:
        // Relative offsets are made absolute for QIODevice: 20 from position 100 seeks to 120.
        offset += device->pos();
        break;
    case SEEK_END:
        offset += device->size();
        break;
    default:
        return AVERROR(EINVAL);
    }
    return device->seek(offset) ? offset : AVERROR(EIO);
}

// Frees the buffer through the context, since FFmpeg may have replaced the one it was given, and
// avio_context_free() does not free it.
struct IoContextFree {
    void operator()(AVIOContext* context) const {
        av_freep(&context->buffer);
        avio_context_free(&context);
    }
};
struct FormatContextClose {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct ScaleFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// Degrees clockwise the picture is turned when displayed: 0, 90, 180 or 270.
int displayRotation(const AVStream& stream) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // A display matrix is nine 32-bit numbers, 36 bytes; anything shorter would be read past its
    // end.
    if (matrix == nullptr || size < 9 * sizeof(int32_t)) {
        return 0;
    }
    // The matrix gives the counter-clockwise angle.
    const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    // The angle is not a number when the matrix cannot be inverted; the picture is then left
    // unturned.
    if (std::isnan(angle)) {
        return 0;
    }
    // Rounds to the nearest quarter turn and folds it into 0 to 3. A counter-clockwise 90 arrives
    // as -90, gives -1 quarter, then 3, so 270 clockwise.
    const int quarter = int(std::lround(angle / 90.0));
    return ((quarter % 4) + 4) % 4 * 90;
}

QString typeIdentifierOf(const AVFormatContext& format) {
    const AVDictionaryEntry* brand = av_dict_get(format.metadata, "major_brand", nullptr, 0);
    // QuickTime's brand is "qt" padded with spaces, hence the prefix test; a file without a brand
    // counts as MPEG-4.
    if (brand != nullptr && QByteArray(brand->value).startsWith("qt")) {
        return QStringLiteral("public.movie");
    }
    return QStringLiteral("public.mpeg-4");
}

std::optional<QImage> toImage(const AVFrame& frame) {
    // Source and target have the same size, so just the pixel format changes.
    const std::unique_ptr<SwsContext, ScaleFree> scale(
        sws_getContext(frame.width, frame.height, AVPixelFormat(frame.format), frame.width, frame.height,
                       AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scale) {
        return std::nullopt;
    }
    QImage image(frame.width, frame.height, QImage::Format_RGBA8888);
    if (image.isNull()) {
        return std::nullopt;
    }
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    // QImage may pad its rows, so the stride comes from the image and not from width times four.
    const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(scale.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) !=
        frame.height) {
        return std::nullopt;
    }
    return image;
}

// Decodes packets of `streamIndex` until the first picture comes out.
ffmpeg::Frame firstFrame(AVFormatContext& format, AVCodecContext& codec, int streamIndex) {
    const ffmpeg::Packet packet(av_packet_alloc());
    ffmpeg::Frame frame(av_frame_alloc());
    if (!packet || !frame) {
        return nullptr;
    }
    bool draining = false;
    // Counts packets read, those of other tracks included, so a file without a usable picture
    // cannot keep the loop going.
    for (int packets = 0; packets < MovieReader::maxPacketsBeforeFrame;) {
        const int received = avcodec_receive_frame(&codec, frame.get());
        if (received == 0) {
            return frame;
        }
        // EAGAIN means the decoder wants more input. While draining there is none left, so it ends
        // the search like any other error.
        if (received != AVERROR(EAGAIN) || draining) {
            return nullptr;
        }
        const int readResult = av_read_frame(&format, packet.get());
        if (readResult < 0) {
            // End of the file: flush what the decoder holds.
            draining = true;
            // A null packet tells the decoder that the input is over, so it gives out pictures it
            // still holds back for reordering.
            avcodec_send_packet(&codec, nullptr);
            continue;
        }
        ++packets;
        const bool ours = packet->stream_index == streamIndex;
        const int sent = ours ? avcodec_send_packet(&codec, packet.get()) : 0;
        // av_read_frame() hands over a reference each time, which has to be dropped before the
        // packet is used again.
        av_packet_unref(packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace

std::optional<MovieReader::Movie> MovieReader::read(QIODevice& device) {
    ffmpeg::routeLogThroughOurs();
    auto* buffer = static_cast<uint8_t*>(av_malloc(ioBufferSize));
    if (buffer == nullptr) {
        return std::nullopt;
    }
    // There is no write callback, as the device is only read. A sequential device gets no seek
    // callback either, which tells FFmpeg that it cannot seek.
    std::unique_ptr<AVIOContext, IoContextFree> io(avio_alloc_context(
        buffer, ioBufferSize, 0, &device, readPacket, nullptr, device.isSequential() ? nullptr : seekDevice));
    if (!io) {
        // Without a context nothing else owns the buffer yet.
        av_free(buffer);
        return std::nullopt;
    }
    AVFormatContext* opened = avformat_alloc_context();
    if (opened == nullptr) {
        return std::nullopt;
    }
    opened->pb = io.get();
    opened->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure the context is freed by the call itself.
    if (avformat_open_input(&opened, nullptr, av_find_input_format("mov"), nullptr) < 0) {
        return std::nullopt;
    }
    // Declared after `io` and so closed before it: the format context still points to the I/O
    // context, and custom I/O is not freed by the close.
    const std::unique_ptr<AVFormatContext, FormatContextClose> format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
        return std::nullopt;
    }
    const AVCodec* decoder = nullptr;
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (streamIndex < 0 || decoder == nullptr) {
        return std::nullopt;
    }
    const AVStream& stream = *format->streams[streamIndex];
    const AVCodecParameters& parameters = *stream.codecpar;
    // Tested before the decoder is opened, so a header that claims a huge picture costs no
    // decoding. A side of 16384 passes, 16385 does not.
    if (parameters.width <= 0 || parameters.height <= 0 || parameters.width > maxSide ||
        parameters.height > maxSide) {
        return std::nullopt;
    }
    const ffmpeg::CodecContext codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), &parameters) < 0 ||
        avcodec_open2(codec.get(), decoder, nullptr) < 0) {
        return std::nullopt;
    }
    const auto frame = firstFrame(*format, *codec, streamIndex);
    // The decoded picture can differ in size from what the container declared, so the limits are
    // tested again before memory is taken for the RGBA copy.
    if (!frame || frame->width <= 0 || frame->height <= 0 || frame->width > maxSide ||
        frame->height > maxSide) {
        return std::nullopt;
    }
    auto picture = toImage(*frame);
    if (!picture) {
        return std::nullopt;
    }
    const int rotation = displayRotation(stream);
    if (rotation != 0) {
        // A quarter turn swaps the sides: 1920 by 1080 becomes 1080 by 1920, which is the size
        // reported below.
        picture = picture->transformed(QTransform().rotate(rotation));
    }
    // Braced initializers are evaluated from left to right, so the size is read before the picture
    // is moved away.
    return Movie{typeIdentifierOf(*format), picture->size(), std::move(*picture)};
}

} // namespace tavrin::photostore
