/*
 * Recognises an image by its leading bytes, then reads its displayed size or decodes it scaled
 * down to a target. Both jobs try HEIF first, through heifTypeOf and libheif, and turn to
 * QImageReader only when that check fails. HeifImage wraps the libheif objects, while qtHeader
 * does the size and rotation work for Qt's formats. Either way the size passes withinLimits before
 * pixels are decoded, and scaledSize picks the result's size. The device should stand at its
 * start, since detection reads from its current position.
 */
#include "ImageDecoder.h"

#include <QIODevice>
#include <QImageReader>
#include <array>
#include <cmath>
#include <cstring>
#include <libheif/heif.h>
#include <memory>

namespace tavrin::photostore {
namespace {

// Pairs the format name Qt reports with the type identifier that readHeader gives out.
struct QtFormat {
    const char* name;
    const char* typeIdentifier;
};

// Formats read through Qt, detected from the bytes. Others Qt knows (XPM, PBM, ...) are not photos.
constexpr std::array qtFormats{QtFormat{"jpeg", "public.jpeg"},          QtFormat{"png", "public.png"},
                               QtFormat{"gif", "com.compuserve.gif"},    QtFormat{"bmp", "com.microsoft.bmp"},
                               QtFormat{"webp", "org.webmproject.webp"}, QtFormat{"tiff", "public.tiff"}};

// Data Qt does not recognise gives an empty name, which matches no entry and so ends in null like
// an unlisted format. The pointer returned refers to the constant table and stays valid for the
// whole program.
const QtFormat* qtFormatOf(QIODevice& device) {
    const QByteArray detected = QImageReader::imageFormat(&device);
    for (const auto& format : qtFormats) {
        if (detected == format.name) {
            return &format;
        }
    }
    return nullptr;
}

// "public.heic" or "public.heif" when the bytes start a HEIF file of HEVC images.
std::optional<QString> heifTypeOf(QIODevice& device) {
    // Peeking leaves the position where it was, so the Qt detection or the full read that follows
    // still sees the data from here.
    const QByteArray start = device.peek(64);
    const auto* bytes = reinterpret_cast<const uint8_t*>(start.constData());
    // The type check needs the first 12 bytes, so shorter data counts as not HEIF and goes on to
    // the Qt detection.
    if (start.size() < 12 || heif_check_filetype(bytes, int(start.size())) != heif_filetype_yes_supported) {
        return std::nullopt;
    }
    const char* mime = heif_get_file_mime_type(bytes, int(start.size()));
    if (std::strcmp(mime, "image/heic") == 0) {
        return QStringLiteral("public.heic");
    }
    if (std::strcmp(mime, "image/heif") == 0) {
        return QStringLiteral("public.heif");
    }
    // Other types libheif may name, such as image/avif, give none. The caller then tries the Qt
    // formats, whose list has no such entry, so the data is refused.
    return std::nullopt;
}

// libheif reading straight from a device, so what a header needs is all that is read.
int64_t devicePosition(void* device) {
    return static_cast<QIODevice*>(device)->pos();
}
int readDevice(void* data, size_t size, void* device) {
    // libheif takes 0 as success. A short read counts as a failure, because the caller would
    // otherwise parse bytes that were never filled in.
    return static_cast<QIODevice*>(device)->read(static_cast<char*>(data), qint64(size)) == qint64(size) ? 0 : 1;
}
int seekDevice(int64_t position, void* device) {
    return static_cast<QIODevice*>(device)->seek(position) ? 0 : 1;
}
// The whole file is there from the start, so the answer is final: the size is either reached or
// past the end, and libheif is never asked to wait for more.
heif_reader_grow_status deviceHasSize(int64_t size, void* device) {
    return size <= static_cast<QIODevice*>(device)->size() ? heif_reader_grow_status_size_reached
                                                           : heif_reader_grow_status_size_beyond_eof;
}
constexpr heif_reader deviceReader{1, devicePosition, readDevice, seekDevice, deviceHasSize};

// A HEIF file with its primary image: read into memory to decode, or read from the device for its
// header alone.
class HeifImage {
public:
    // Reads from the device's current position, which must still be the start of the file. Gives
    // null when the file is too large, cannot be parsed or has no primary image.
    static std::unique_ptr<HeifImage> open(QIODevice& device) {
        if (device.size() > ImageDecoder::maxHeifBytes) {
            return nullptr;
        }
        auto image = std::unique_ptr<HeifImage>(new HeifImage(device.readAll()));
        // Set before reading so that it already holds while libheif parses the file. The pixel
        // count is a separate limit, which callers check with withinLimits.
        heif_context_set_maximum_image_size_limit(image->context_.get(), ImageDecoder::maxSide);
        const heif_error read = heif_context_read_from_memory_without_copy(
            image->context_.get(), image->data_.constData(), std::size_t(image->data_.size()), nullptr);
        return image->openPrimary(read) ? std::move(image) : nullptr;
    }

    // Only for size(): the image reads from `device`, which must outlive it.
    static std::unique_ptr<HeifImage> openHeader(QIODevice& device) {
        // Refused as decoding would refuse it.
        if (device.size() > ImageDecoder::maxHeifBytes || device.isSequential() || !device.seek(0)) {
            return nullptr;
        }
        // The data stays empty here: the context pulls its bytes through deviceReader instead.
        auto image = std::unique_ptr<HeifImage>(new HeifImage({}));
        heif_context_set_maximum_image_size_limit(image->context_.get(), ImageDecoder::maxSide);
        const heif_error read = heif_context_read_from_reader(image->context_.get(), &deviceReader, &device, nullptr);
        return image->openPrimary(read) ? std::move(image) : nullptr;
    }

    // libheif reports the size with the file's own rotation and cropping applied, so this needs no
    // swapping of sides as the Qt path does.
    QSize size() const {
        return {heif_image_handle_get_width(handle_.get()), heif_image_handle_get_height(handle_.get())};
    }

    // Asks for one interleaved plane of four bytes per pixel, which is the layout of
    // Format_RGBA8888, so the rows can be handed to QImage without conversion.
    std::optional<QImage> decode() const {
        heif_image* decoded = nullptr;
        if (heif_decode_image(handle_.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                              nullptr)
                .code != heif_error_Ok) {
            return std::nullopt;
        }
        // Takes ownership at once, so the early return below releases the decoded image too.
        const std::unique_ptr<heif_image, decltype(&heif_image_release)> owned(decoded, heif_image_release);
        int stride = 0;
        const uint8_t* pixels = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
        const int width = heif_image_get_width(decoded, heif_channel_interleaved);
        const int height = heif_image_get_height(decoded, heif_channel_interleaved);
        // Checked again on the decoded image, since the earlier check saw only the size the header
        // declared. The stride is passed on separately because rows may be padded beyond width
        // times four.
        if (pixels == nullptr || !ImageDecoder::withinLimits(QSize(width, height))) {
            return std::nullopt;
        }
        // The wrapper does not own the pixels: copy before libheif's image goes.
        return QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
    }

private:
    // Takes the result of the read so that both ways of opening share one failure path. On false
    // the handle stays null, and the caller drops the whole object.
    bool openPrimary(heif_error read) {
        heif_image_handle* handle = nullptr;
        if (read.code != heif_error_Ok ||
            heif_context_get_primary_image_handle(context_.get(), &handle).code != heif_error_Ok) {
            return false;
        }
        handle_.reset(handle);
        return true;
    }

    explicit HeifImage(QByteArray data)
        : data_(std::move(data)), context_(heif_context_alloc(), heif_context_free),
          handle_(nullptr, heif_image_handle_release) {}

    QByteArray data_; // read without copy: must outlive the context
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context_;
    // Declared last so that it is destroyed first: the handle goes before its context, and the
    // context before the data.
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle_;
};

// Qt's transformations are bit flags, and the 90 degree bit is also part of the 270 degree
// rotation and of the mirrored and flipped quarter turns, so one test covers all four.
bool swapsSides(QImageIOHandler::Transformations transformation) {
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

// Qt's header for a detected format: the size as displayed, and the reader positioned to decode.
struct QtHeader {
    QSize displayed;
    bool swapped = false;
};

// A reader that cannot tell the size returns an invalid one, which withinLimits refuses. The
// limits treat both sides alike, so checking the stored size also covers the turned one: 4032x3024
// with a quarter turn is displayed as 3024x4032.
std::optional<QtHeader> qtHeader(QImageReader& reader) {
    const QSize stored = reader.size();
    if (!ImageDecoder::withinLimits(stored)) {
        return std::nullopt;
    }
    const bool swapped = swapsSides(reader.transformation());
    return QtHeader{swapped ? stored.transposed() : stored, swapped};
}

} // namespace

// Both limits are needed: 32768x1953 is 63,995,904 pixels and passes, while 32768x1954 is
// 64,028,672 and fails although its sides are allowed.
bool ImageDecoder::withinLimits(QSize size) {
    return size.isValid() && !size.isEmpty() && size.width() <= maxSide && size.height() <= maxSide &&
           qint64(size.width()) * size.height() <= maxPixels;
}

void ImageDecoder::limitImageAllocations() {
    constexpr qint64 mebibyte = 1024 * 1024;
    // Qt takes whole mebibytes, so the division rounds up: 256,000,000 bytes are a little over 244
    // MiB and give 245. Rounding down would refuse the largest allowed image.
    QImageReader::setAllocationLimit(int((maxPixels * 4 + mebibyte - 1) / mebibyte));
}

// Expects a non-empty size, since it divides by both sides. For 4000x3000 and a 200x200 target the
// ratios are 0.05 and about 0.067: AspectFit takes the smaller and gives 200x150, the other mode
// takes the larger and gives 267x200, which covers the target without cropping.
QSize ImageDecoder::scaledSize(QSize size, QSize target, ContentMode mode) {
    if (!target.isValid() || target.isEmpty()) {
        return size;
    }
    const double across = double(target.width()) / size.width();
    const double down = double(target.height()) / size.height();
    const double scale =
        std::min(1.0, mode == ContentMode::AspectFit ? std::min(across, down) : std::max(across, down));
    // A very narrow image could round to nothing: 10000x10 fitted into 100x100 scales by 0.01, and
    // its height of 0.1 is kept at 1.
    return {std::max(1, int(std::lround(size.width() * scale))),
            std::max(1, int(std::lround(size.height() * scale)))};
}

std::optional<ImageDecoder::Header> ImageDecoder::readHeader(QIODevice& device) {
    if (const auto heifType = heifTypeOf(device)) {
        const auto image = HeifImage::openHeader(device);
        if (!image || !withinLimits(image->size())) {
            return std::nullopt;
        }
        return Header{*heifType, image->size()};
    }
    const QtFormat* format = qtFormatOf(device);
    if (format == nullptr) {
        return std::nullopt;
    }
    QImageReader reader(&device, format->name);
    reader.setDecideFormatFromContent(false);
    const auto header = qtHeader(reader);
    if (!header) {
        return std::nullopt;
    }
    return Header{QString::fromLatin1(format->typeIdentifier), header->displayed};
}

std::optional<QImage> ImageDecoder::decode(QIODevice& device, QSize target, ContentMode mode) {
    if (heifTypeOf(device)) {
        const auto image = HeifImage::open(device);
        if (!image || !withinLimits(image->size())) {
            return std::nullopt;
        }
        auto decoded = image->decode();
        if (!decoded) {
            return std::nullopt;
        }
        const QSize size = scaledSize(decoded->size(), target, mode);
        if (size == decoded->size()) {
            return decoded;
        }
        // The size already has the right proportions apart from rounding, so the ratio is ignored
        // to get exactly this size.
        return decoded->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const QtFormat* format = qtFormatOf(device);
    if (format == nullptr) {
        return std::nullopt;
    }
    QImageReader reader(&device, format->name);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    const auto header = qtHeader(reader);
    if (!header) {
        return std::nullopt;
    }
    const QSize size = scaledSize(header->displayed, target, mode);
    // With 3024x4032 displayed and a fitting target of 300x400, the reader is asked for 400x300
    // and its turn then makes 300x400.
    if (size != header->displayed) {
        // The reader scales the image as stored, before turning it.
        reader.setScaledSize(header->swapped ? size.transposed() : size);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

} // namespace tavrin::photostore
