/*
 * Builds small images and movies in memory or on disk, some of them deliberately broken or
 * carrying special metadata. Pictures are drawn and encoded through Qt, then cut open where a test
 * needs an extra or damaged part; the PNG header is put together chunk by chunk with its own
 * checksums. Movies go through FFmpeg: tracks are opened first, then the file and its header are
 * written, then each track's frames, and the trailer last.
 */
#include "support/MediaFixtures.h"

#include "platform/images/ImageBytes.h"
#include "platform/media/FfmpegHandles.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <memory>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
}

namespace tavrin::photostore::test {
namespace {

void appendBigEndian(QByteArray& bytes, quint32 value) {
    char word[4];
    qToBigEndian(value, word);
    bytes.append(word, 4);
}

// The CRC-32 that PNG uses, worked out bit by bit. The subtraction gives all ones when the low bit
// is set and zero otherwise, so the polynomial is applied without a branch.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// The length counts the data alone, while the checksum covers the type and the data. A 13-byte
// header therefore makes a chunk of 4 + 4 + 13 + 4 = 25 bytes.
QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk;
    appendBigEndian(chunk, quint32(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    chunk.append(typed);
    appendBigEndian(chunk, crc32(typed));
    return chunk;
}

// The file is closed first because its handle sits in the context. A context whose file was never
// opened has a null handle, which avio_closep accepts.
struct OutputClose {
    void operator()(AVFormatContext* context) const {
        avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

struct Track {
    ffmpeg::CodecContext codec;
    AVStream* stream = nullptr;
};

// Sends `frame` (none flushes) and writes every packet that comes out.
bool encode(AVFormatContext& output, Track& track, AVFrame* frame) {
    if (avcodec_send_frame(track.codec.get(), frame) < 0) {
        return false;
    }
    const ffmpeg::Packet packet(av_packet_alloc());
    for (;;) {
        const int received = avcodec_receive_packet(track.codec.get(), packet.get());
        // Both are normal ends: the encoder wants another frame, or it has been flushed and is
        // empty.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            return true;
        }
        if (received < 0) {
            return false;
        }
        // The encoder stamps packets in its own time base, but writing the header may have given
        // the stream another one.
        av_packet_rescale_ts(packet.get(), track.codec->time_base, track.stream->time_base);
        packet->stream_index = track.stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the same one
        // serves the next round.
        if (av_interleaved_write_frame(&output, packet.get()) < 0) {
            return false;
        }
    }
}

// Adds a stream with an opened encoder to the output; it has to run before the header is written.
// Any codec other than MPEG-4 is set up as mono audio and ignores the recipe's size and rotation.
bool openTrack(AVFormatContext& output, Track& track, AVCodecID id, const MovieRecipe& recipe) {
    const AVCodec* encoder = avcodec_find_encoder(id);
    track.codec.reset(encoder != nullptr ? avcodec_alloc_context3(encoder) : nullptr);
    if (!track.codec) {
        return false;
    }
    AVCodecContext& codec = *track.codec;
    if (id == AV_CODEC_ID_MPEG4) {
        codec.width = recipe.size.width();
        codec.height = recipe.size.height();
        codec.pix_fmt = AV_PIX_FMT_YUV420P;
        codec.time_base = {1, 25};
        codec.framerate = {25, 1};
        codec.gop_size = 5;
    } else {
        codec.sample_fmt = AV_SAMPLE_FMT_FLTP;
        codec.sample_rate = 44100;
        codec.bit_rate = 64000;
        codec.time_base = {1, 44100};
        av_channel_layout_default(&codec.ch_layout, 1);
    }
    // Such containers keep the codec's setup data in the file header rather than in the packets.
    // The encoder must know this before it is opened.
    if (output.oformat->flags & AVFMT_GLOBALHEADER) {
        codec.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    track.stream = avformat_new_stream(&output, nullptr);
    if (track.stream == nullptr || avcodec_open2(&codec, encoder, nullptr) < 0 ||
        avcodec_parameters_from_context(track.stream->codecpar, &codec) < 0) {
        return false;
    }
    track.stream->time_base = codec.time_base;
    if (id == AV_CODEC_ID_MPEG4 && recipe.rotation != 0) {
        auto* matrix = reinterpret_cast<int32_t*>(
            av_stream_new_side_data(track.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        if (matrix == nullptr) {
            return false;
        }
        // The matrix holds the counter-clockwise angle.
        av_display_rotation_set(matrix, -recipe.rotation);
    }
    return true;
}

bool writeVideoFrames(AVFormatContext& output, Track& track) {
    const ffmpeg::Frame frame(av_frame_alloc());
    frame->format = track.codec->pix_fmt;
    frame->width = track.codec->width;
    frame->height = track.codec->height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        return false;
    }
    // Five frames at 25 per second make 0.2 s of video.
    for (int index = 0; index < 5; ++index) {
        // The encoder may still hold the previous frame's buffer, so drawing into it without this
        // could change a picture already sent.
        if (av_frame_make_writable(frame.get()) < 0) {
            return false;
        }
        for (int plane = 0; plane < 3; ++plane) {
            // Chroma planes have half the rows in this pixel format: a height of 48 gives 48 luma
            // rows and 24 in each chroma plane.
            const int rows = plane == 0 ? frame->height : frame->height / 2;
            for (int row = 0; row < rows; ++row) {
                // Luma steps through 0, 40, 80, 120 and 160, and chroma stays at the neutral 128,
                // so each frame is one flat grey, lighter than the last.
                std::memset(frame->data[plane] + row * frame->linesize[plane], plane == 0 ? 40 * index : 128,
                            std::size_t(frame->linesize[plane]));
            }
        }
        frame->pts = index;
        if (!encode(output, track, frame.get())) {
            return false;
        }
    }
    return encode(output, track, nullptr);
}

bool writeAudioFrames(AVFormatContext& output, Track& track) {
    const ffmpeg::Frame frame(av_frame_alloc());
    frame->format = track.codec->sample_fmt;
    // The encoder sets its frame size when it is opened, so this relies on openTrack having
    // succeeded.
    frame->nb_samples = track.codec->frame_size;
    frame->sample_rate = track.codec->sample_rate;
    if (av_channel_layout_copy(&frame->ch_layout, &track.codec->ch_layout) < 0 ||
        av_frame_get_buffer(frame.get(), 0) < 0) {
        return false;
    }
    for (int index = 0; index < 10; ++index) {
        if (av_frame_make_writable(frame.get()) < 0) {
            return false;
        }
        auto* samples = reinterpret_cast<float*>(frame->data[0]);
        for (int sample = 0; sample < frame->nb_samples; ++sample) {
            // The sample number runs on across frames, so the tone has no jump where one frame
            // meets the next.
            samples[sample] = float(std::sin((index * frame->nb_samples + sample) * 0.05));
        }
        // Audio time is counted in samples, as the codec's time base is one over the sample rate.
        frame->pts = qint64(index) * frame->nb_samples;
        if (!encode(output, track, frame.get())) {
            return false;
        }
    }
    return encode(output, track, nullptr);
}

} // namespace

QByteArray image(const char* format, QSize size, QColor left, QColor right) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(right);
    // The painter is a temporary that ends with this statement, before the picture is encoded.
    // With an odd width the left part is the smaller: 5 pixels split into 2 and 3.
    QPainter(&picture).fillRect(0, 0, size.width() / 2, size.height(), left);
    return images::encodedImage(picture, format);
}

// Puts a hand-made EXIF segment straight after the JPEG's two-byte start marker. The pixels stay
// as stored; only the tag asks for a turn.
QByteArray jpegWithOrientation(QSize stored, int orientation) {
    const QByteArray jpeg = image("jpeg", stored);
    QByteArray tiff("MM\0*", 4);
    appendBigEndian(tiff, 8);           // first directory
    tiff.append("\x00\x01", 2);         // one entry
    tiff.append("\x01\x12\x00\x03", 4); // orientation, SHORT
    appendBigEndian(tiff, 1);           // one value
    // A SHORT fills the first two bytes of the four-byte value field, so orientation 6 is written
    // as 0, 6, 0, 0.
    tiff.append(char(0)).append(char(orientation)).append(2, char(0));
    appendBigEndian(tiff, 0); // no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    // The segment's length includes its own two bytes: 6 bytes of prefix and 26 of TIFF make a
    // payload of 32 and a length of 34.
    segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xff)).append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray noisePng(int bytes) {
    // Each pixel takes four bytes, so 4096 bytes give a side of 32. Very small requests still get
    // one pixel.
    const int side = std::max(1, int(std::sqrt(bytes / 4.0)));
    QImage picture(side, side, QImage::Format_ARGB32);
    // The fixed seed gives the same noise on every run.
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<quint32*>(picture.scanLine(y));
        for (int x = 0; x < side; ++x) {
            line[x] = random.generate();
        }
    }
    return images::encodedImage(picture, "png");
}

QByteArray damagedPng() {
    QByteArray png = noisePng(4096);
    const qsizetype data = png.indexOf("IDAT") + 4;
    // Inverts 48 bytes inside the compressed data and leaves the chunk's checksum as it was. The
    // header chunk lies before this range and stays intact.
    for (qsizetype offset = data + 16; offset < data + 64; ++offset) {
        png[offset] = char(~png[offset]);
    }
    return png;
}

// Only the header is meaningful: the data chunk holds 16 filler bytes and no end chunk follows, so
// a huge size can be claimed in a few bytes.
QByteArray pngHeaderClaiming(QSize size) {
    QByteArray header;
    appendBigEndian(header, quint32(size.width()));
    appendBigEndian(header, quint32(size.height()));
    header.append("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, no interlace
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", QByteArray(16, 'x'));
}

// Gives an empty array when the file cannot be opened.
QByteArray heicFixture() {
    QFile file(QStringLiteral(MEDIA_FIXTURES_DATA "/red-64x48.heic"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeMovie(const QString& path, const MovieRecipe& recipe) {
    const QByteArray target = QFile::encodeName(path);
    AVFormatContext* opened = nullptr;
    if (avformat_alloc_output_context2(&opened, nullptr, "mp4", target.constData()) < 0) {
        return false;
    }
    // From here each return closes and frees the output. A failure after the file was opened
    // leaves a partial file at the path.
    const std::unique_ptr<AVFormatContext, OutputClose> output(opened);
    Track video;
    Track audio;
    if ((recipe.video && !openTrack(*output, video, AV_CODEC_ID_MPEG4, recipe)) ||
        (recipe.audio && !openTrack(*output, audio, AV_CODEC_ID_AAC, recipe))) {
        return false;
    }
    if (avio_open(&output->pb, target.constData(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(output.get(), nullptr) < 0) {
        return false;
    }
    // All video is sent before any audio. The interleaving writer holds packets back and orders
    // them by time, so the tracks still end up mixed.
    if ((recipe.video && !writeVideoFrames(*output, video)) ||
        (recipe.audio && !writeAudioFrames(*output, audio))) {
        return false;
    }
    // The trailer completes the MP4 with the index that players need.
    return av_write_trailer(output.get()) == 0;
}

} // namespace tavrin::photostore::test
