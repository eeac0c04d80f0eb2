/*
 * Makes small PDF, MP4, PNG and JPEG samples, the first two written to a path and the last two
 * returned as bytes. For video, the picture is cut to even sides and turned once into YUV planes;
 * these are copied into one reused frame, which is encoded again for each time step, and the
 * packets go to the muxer between the container's header and trailer. The image functions build or
 * patch headers by hand, so that the size they state is independent of the pixel data behind it.
 */
#include "SampleFiles.h"

#include "platform/images/ImageBytes.h"
#include "platform/media/FfmpegHandles.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace tavrin::files::samples {
namespace {

// Freeing the context does not close its output, so that comes first. `pb` is still null when
// writing stopped before the file was opened.
struct OutputCloser {
    void operator()(AVFormatContext* format) const {
        if (format->pb != nullptr) {
            avio_closep(&format->pb);
        }
        avformat_free_context(format);
    }
};

// Sends one frame (or the end, for null) and writes the packets the encoder gives back.
bool encode(AVFormatContext& format, AVCodecContext& codec, const AVStream& stream, const AVFrame* frame) {
    if (avcodec_send_frame(&codec, frame) < 0) {
        return false;
    }
    const ffmpeg::Packet packet(av_packet_alloc());
    // One frame may yield no packet or several, as the encoder can hold frames back. The loop ends
    // when it wants more input or, after the null frame, has been drained.
    while (avcodec_receive_packet(&codec, packet.get()) == 0) {
        // The muxer may pick its own stream time base when the header is written. With 1/12800,
        // for example, the codec's tick 1 of 1/25 s becomes 512.
        av_packet_rescale_ts(packet.get(), codec.time_base, stream.time_base);
        packet->stream_index = stream.index;
        if (av_interleaved_write_frame(&format, packet.get()) < 0) {
            return false;
        }
    }
    return true;
}

// Luma and the two colour differences, the latter centred on 128. The casts drop the fraction:
// pure red gives 76.245, 84.905 and 255.5, stored as 76, 84 and 255, so the highest value still
// fits a byte.
std::array<uint8_t, 3> yuvOf(QRgb colour) {
    const double r = qRed(colour), g = qGreen(colour), b = qBlue(colour);
    return {static_cast<uint8_t>(0.299 * r + 0.587 * g + 0.114 * b),
            static_cast<uint8_t>(-0.169 * r - 0.331 * g + 0.5 * b + 128),
            static_cast<uint8_t>(0.5 * r - 0.419 * g - 0.081 * b + 128)};
}

// The picture as the three planes of a 4:2:0 frame: full-size luma, each chroma sample from the
// top-left pixel of its two by two block.
struct Planes {
    // Needs a 32-bit RGB picture, as its lines are read as QRgb, and even sides: at width 5, x = 4
    // would land in chroma column 2 of a plane only 2 wide.
    explicit Planes(const QImage& picture) {
        const int width = picture.width(), height = picture.height();
        sizes = {QSize(width, height), QSize(width / 2, height / 2), QSize(width / 2, height / 2)};
        for (int plane = 0; plane < 3; ++plane) {
            bytes[plane].resize(std::size_t(sizes[plane].width()) * std::size_t(sizes[plane].height()));
        }
        for (int y = 0; y < height; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                const auto yuv = yuvOf(line[x]);
                bytes[0][std::size_t(y * width + x)] = yuv[0];
                if (x % 2 == 0 && y % 2 == 0) {
                    bytes[1][std::size_t(y / 2 * sizes[1].width() + x / 2)] = yuv[1];
                    bytes[2][std::size_t(y / 2 * sizes[2].width() + x / 2)] = yuv[2];
                }
            }
        }
    }

    void copyInto(AVFrame& frame) const {
        for (int plane = 0; plane < 3; ++plane) {
            for (int row = 0; row < sizes[plane].height(); ++row) {
                // Copied row by row because the frame's lines may be padded beyond the plane's
                // width, while `bytes` is packed tight.
                std::copy_n(bytes[plane].data() + std::size_t(row * sizes[plane].width()), sizes[plane].width(),
                            frame.data[plane] + row * frame.linesize[plane]);
            }
        }
    }

    std::array<QSize, 3> sizes;
    std::array<std::vector<uint8_t>, 3> bytes;
};

// The CRC that PNG chunks carry, worked out bit by bit, lowest bit first. The subtraction makes a
// mask of all ones when the low bit is set and zero otherwise, so the polynomial is applied
// without a branch.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void appendBigEndian(QByteArray& bytes, quint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xff));
    }
}

} // namespace

bool writePdf(const QString& path, int pages) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        // The writer already starts on a first page, so a new one is asked for only between pages:
        // three pages take two calls.
        if (page > 0 && !writer.newPage()) {
            return false;
        }
        painter.fillRect(QRect(0, 0, writer.width() / 2, writer.height() / 2), Qt::black);
    }
    return painter.end();
}

bool writeMp4(const QString& path, QSize size, QColor colour, int frames) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return writeMp4(path, picture, frames);
}

bool writeMp4(const QString& path, const QImage& image, int frames) {
    // Even sides, as the chroma planes need.
    const QImage picture = image.convertToFormat(QImage::Format_RGB32)
                               .copy(0, 0, image.width() & ~1, image.height() & ~1);
    if (picture.isNull()) {
        return false;
    }
    const QSize size = picture.size();
    const QByteArray file = QFile::encodeName(path);
    AVFormatContext* rawFormat = nullptr;
    if (avformat_alloc_output_context2(&rawFormat, nullptr, "mp4", file.constData()) < 0) {
        return false;
    }
    const std::unique_ptr<AVFormatContext, OutputCloser> format(rawFormat);
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (encoder == nullptr) {
        return false;
    }
    AVStream* stream = avformat_new_stream(format.get(), nullptr);
    if (stream == nullptr) {
        return false;
    }
    const ffmpeg::CodecContext codec(avcodec_alloc_context3(encoder));
    codec->width = size.width();
    codec->height = size.height();
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = AVRational{1, 25};
    codec->framerate = AVRational{25, 1};
    codec->gop_size = 10;
    codec->bit_rate = 400000;
    // Such a container keeps the codec's setup data in its own header rather than in the packets.
    // The encoder has to know this before it is opened.
    if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (avcodec_open2(codec.get(), encoder, nullptr) != 0) {
        return false;
    }
    // Copied only after opening, when the encoder has filled in its setup data; the muxer needs it
    // for the header.
    if (avcodec_parameters_from_context(stream->codecpar, codec.get()) < 0) {
        return false;
    }
    stream->time_base = codec->time_base;
    if (avio_open(&format->pb, file.constData(), AVIO_FLAG_WRITE) < 0) {
        return false;
    }
    if (avformat_write_header(format.get(), nullptr) < 0) {
        return false;
    }

    const ffmpeg::Frame frame(av_frame_alloc());
    frame->format = codec->pix_fmt;
    frame->width = codec->width;
    frame->height = codec->height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        return false;
    }
    const Planes planes(picture);
    for (int index = 0; index < frames; ++index) {
        // The encoder may still hold a reference to the last frame's buffer; this gives the frame
        // a fresh one in that case, so that pixels in use are not overwritten.
        if (av_frame_make_writable(frame.get()) < 0) {
            return false;
        }
        planes.copyInto(*frame);
        // Counted in ticks of 1/25 s, so 50 frames last two seconds.
        frame->pts = index;
        if (!encode(*format, *codec, *stream, frame.get())) {
            return false;
        }
    }
    if (!encode(*format, *codec, *stream, nullptr)) {
        return false;
    }
    // The trailer holds the index without which an MP4 cannot be played, so it must follow the
    // last flushed packet.
    if (av_write_trailer(format.get()) != 0) {
        return false;
    }
    return true;
}

QByteArray pngHeaderClaiming(QSize size) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // `chunk` is the four-letter type and its data. The length leaves the type out while the
    // checksum covers it: the 17 bytes of IHDR are announced as 13.
    auto appendChunk = [&png](const QByteArray& chunk) {
        appendBigEndian(png, static_cast<quint32>(chunk.size() - 4));
        png += chunk;
        appendBigEndian(png, crc32(chunk));
    };
    QByteArray header("IHDR");
    appendBigEndian(header, static_cast<quint32>(size.width()));
    appendBigEndian(header, static_cast<quint32>(size.height()));
    header.append("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, no interlace
    appendChunk(header);
    // The start of image data, so that the header reads as complete.
    appendChunk(QByteArray("IDAT\x78\x9c\x01\x02\x03\x04", 10));
    return png;
}

// Encodes a real 16 by 16 image and overwrites only the stated size, leaving the data as it was.
// Each side has two bytes, high byte first, so it must not exceed 65535; 40000 is stored as 9C 40.
// The result is empty when no baseline header is found.
QByteArray jpegClaiming(QSize size) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray jpeg = images::encodedImage(image, "JPEG");
    // The baseline frame header: marker, length (2), precision (1), height (2), width (2).
    const qsizetype frame = jpeg.indexOf(QByteArray("\xff\xc0", 2));
    if (frame < 0) {
        return {};
    }
    jpeg[frame + 5] = static_cast<char>(size.height() >> 8);
    jpeg[frame + 6] = static_cast<char>(size.height() & 0xff);
    jpeg[frame + 7] = static_cast<char>(size.width() >> 8);
    jpeg[frame + 8] = static_cast<char>(size.width() & 0xff);
    return jpeg;
}

} // namespace tavrin::files::samples
