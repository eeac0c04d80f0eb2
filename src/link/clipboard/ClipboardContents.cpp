/*
 * Checks clipboard contents against the type and size limits, makes pictures and a small preview
 * of the first item, and converts contents to and from pasteboard items. Outgoing contents go from
 * contentsOf to isSupported, then to cardBitmap, whose result makePreview can reuse instead of
 * decoding again. The order of supportedTypes() matters throughout, because the first matching
 * type decides which picture or kind represents an item. The functions keep no state apart from
 * the two type lists, which are built on first use.
 */
#include "link/clipboard/ClipboardContents.h"

#include "link/presence/TavrinFilePreview.h"
#include "link/protocol/TextClusters.h"
#include "platform/images/ImageBytes.h"
#include "platform/photostore/ImageDecoder.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <algorithm>
#include <array>
#include <cmath>

namespace tavrin::link::clipboard {
namespace {

const QString kUtf8Text = QStringLiteral("public.utf8-plain-text");
const QString kPlainText = QStringLiteral("public.plain-text");
const QString kUrl = QStringLiteral("public.url");
const QString kPdf = QStringLiteral("com.adobe.pdf");

// The members of the supported types that are pictures, in order.
const QStringList& imageTypes() {
    static const QStringList types = [] {
        QStringList images;
        for (const QString& identifier : supportedTypes()) {
            // The lookup is dereferenced unchecked, so an identifier added to supportedTypes()
            // must be one that UTType knows.
            if (UTType::fromIdentifier(identifier)->conforms(UTType::image())) {
                images.append(identifier);
            }
        }
        return images;
    }();
    return types;
}

// The pointer refers into the item itself, so it must not outlive the item or a change to it.
const QByteArray* find(const ClipboardItem& item, const QString& type) {
    const auto found = item.find(type);
    return found == item.end() ? nullptr : &found->second;
}

// Absent bytes and malformed UTF-8 both give nothing, whereas empty bytes give an empty string.
// Being stateless, the decoder reports a sequence cut off at the end as an error instead of
// holding it for a later call.
std::optional<QString> utf8(const QByteArray* bytes) {
    if (!bytes) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

QImage imageBitmap(const QByteArray& data, int pixelLimit) {
    // QBuffer wants a pointer to a mutable array. The copy shares its data with the original and
    // is declared first, so it outlives the buffer.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return photostore::ImageDecoder::decode(buffer, QSize(pixelLimit, pixelLimit),
                                            photostore::ContentMode::AspectFit)
        .value_or(QImage());
}

// The first page drawn on white, its longer side `pixelLimit` pixels (pages are scaled up as well).
QImage pdfBitmap(const QByteArray& data, int pixelLimit) {
    if (data.size() > kMaxPdfBytes) {
        return {};
    }
    // Qt Pdf opens files synchronously; a device may load on a later turn.
    QTemporaryFile file;
    // The document is loaded through the file's path, so the bytes must be flushed out of this
    // handle first. A short write, as on a full disk, counts as failure.
    if (!file.open() || file.write(data) != data.size() || !file.flush()) {
        return {};
    }
    // Declared after the temporary file, so it is destroyed before that file is removed.
    QPdfDocument document;
    if (document.load(file.fileName()) != QPdfDocument::Error::None) {
        return {};
    }
    return TavrinFilePreview::pdfThumbnail(&document, pixelLimit);
}

// Shrinks but does not enlarge, and keeps both sides at 1 or more: 4000 x 10 within 320 has scale
// 0.08, giving 320 x 0.8, which becomes 320 x 1. The size must not be empty, which the callers
// ensure by turning null images away first.
QSize scaledWithin(QSize size, int pixelLimit) {
    const double scale = std::min(double(pixelLimit) / std::max(size.width(), size.height()), 1.0);
    return {std::max(1, static_cast<int>(scale * size.width())),
            std::max(1, static_cast<int>(scale * size.height()))};
}

} // namespace

const QStringList& supportedTypes() {
    // The order is a ranking: an item holding both PNG and TIFF is shown by its PNG, because
    // imageTypes() keeps this sequence.
    static const QStringList types{kUtf8Text,
                                   kPlainText,
                                   QStringLiteral("public.rtf"),
                                   QStringLiteral("public.html"),
                                   kUrl,
                                   QStringLiteral("public.png"),
                                   QStringLiteral("public.jpeg"),
                                   QStringLiteral("public.tiff"),
                                   QStringLiteral("public.heic"),
                                   QStringLiteral("com.compuserve.gif"),
                                   kPdf};
    return types;
}

bool isSupported(const ClipboardContents& contents) {
    if (contents.empty() || contents.size() > kMaxItems) {
        return false;
    }
    // An item without representations is refused, but a representation of zero bytes is accepted.
    if (std::any_of(contents.begin(), contents.end(), [](const ClipboardItem& item) { return item.empty(); })) {
        return false;
    }
    qsizetype total = 0;
    for (const ClipboardItem& item : contents) {
        for (const auto& [type, data] : item) {
            if (!supportedTypes().contains(type)) {
                return false;
            }
            total += data.size();
        }
    }
    return total <= kMaxTotalBytes;
}

QImage cardBitmap(const ClipboardContents& contents) {
    if (contents.empty()) {
        return {};
    }
    const ClipboardItem& item = contents.front();
    for (const QString& type : imageTypes()) {
        if (const QByteArray* data = find(item, type)) {
            // The first picture found decides, even when it does not decode.
            return imageBitmap(*data, kCardPixelLimit);
        }
    }
    if (const QByteArray* pdf = find(item, kPdf)) {
        return pdfBitmap(*pdf, kCardPixelLimit);
    }
    return {};
}

// Looks for a picture first, then a PDF, then text or a URL, and finally settles for the bare
// kind. An item with both HTML and PNG is therefore previewed as an image.
std::optional<ClipboardPreview> makePreview(const ClipboardContents& contents, const QImage& bitmap) {
    if (contents.empty()) {
        return std::nullopt;
    }
    const ClipboardItem& item = contents.front();
    for (const QString& type : imageTypes()) {
        if (const QByteArray* data = find(item, type)) {
            // Without a ready bitmap the data is decoded at the smaller preview size. If that
            // fails, the preview still says Image and just carries no picture.
            const QImage picture = bitmap.isNull() ? imageBitmap(*data, kPreviewPixelLimit) : bitmap;
            ClipboardPreview preview{ClipboardPreview::Kind::Image, std::nullopt, std::nullopt};
            if (!picture.isNull()) {
                preview.image = artwork(picture, kPreviewPixelLimit, kPreviewImageBytes);
            }
            return preview;
        }
    }
    if (const QByteArray* pdf = find(item, kPdf)) {
        const QImage picture = bitmap.isNull() ? pdfBitmap(*pdf, kPreviewPixelLimit) : bitmap;
        ClipboardPreview preview{ClipboardPreview::Kind::Document, std::nullopt, std::nullopt};
        if (!picture.isNull()) {
            // A PDF page is drawn on white and has no transparency to keep, so this goes straight
            // to JPEG where pictures go through artwork().
            preview.image = jpeg(picture, kPreviewPixelLimit, kPreviewImageBytes);
        }
        return preview;
    }
    std::optional<QString> text = utf8(find(item, kUtf8Text));
    // The second type is tried when the first is absent or not valid UTF-8. Text that decodes but
    // is blank stays, and textPreview() then turns to the URL.
    if (!text) {
        text = utf8(find(item, kPlainText));
    }
    if (auto preview = textPreview(text, utf8(find(item, kUrl)))) {
        return preview;
    }
    // Reached when there is no usable text, for example with RTF alone: the preview then names the
    // kind and has no sample.
    for (const QString& type : supportedTypes()) {
        if (find(item, type)) {
            return ClipboardPreview{kindFor(*UTType::fromIdentifier(type)), std::nullopt, std::nullopt};
        }
    }
    return std::nullopt;
}

// The first match wins, so a type that conforms to both image and text counts as Image. Whatever
// matches none of the three is a Document.
ClipboardPreview::Kind kindFor(const UTType& type) {
    if (type.conforms(UTType::image())) {
        return ClipboardPreview::Kind::Image;
    }
    if (type.conforms(*UTType::fromIdentifier(kUrl))) {
        return ClipboardPreview::Kind::Link;
    }
    if (type.conforms(UTType::text())) {
        return ClipboardPreview::Kind::Text;
    }
    return ClipboardPreview::Kind::Document;
}

std::optional<QString> textSample(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    QString sample = prefixWithinUtf8Bytes(trimmed, kTextSampleBytes);
    // Both sizes are in UTF-16 units, so a smaller one means text was cut. The ellipsis comes on
    // top of the byte limit: 130 ASCII letters become 120 plus 3 bytes.
    if (sample.size() < trimmed.size()) {
        sample += QChar(0x2026);
    }
    return sample;
}

std::optional<ClipboardPreview> textPreview(const std::optional<QString>& text,
                                            const std::optional<QString>& explicitURL) {
    const std::optional<QString> url = explicitURL ? std::optional(explicitURL->trimmed()) : std::nullopt;
    QString subject = text ? text->trimmed() : QString();
    if (subject.isEmpty()) {
        if (!url) {
            return std::nullopt;
        }
        // A blank text makes the URL the subject, so explicitLink below is true. If the URL is
        // blank too, textSample() gives nothing and so does this function.
        subject = *url;
    }
    const auto sample = textSample(subject);
    if (!sample) {
        return std::nullopt;
    }
    const auto preview = [&](ClipboardPreview::Kind kind) { return ClipboardPreview{kind, sample, std::nullopt}; };
    // The text counts as the link when it repeats the URL. A page title beside a different URL is
    // judged as ordinary text.
    const bool explicitLink = url && subject == *url;
    if (!explicitLink) {
        if (!subject.left(4).toLower().startsWith(QLatin1String("http"))) {
            return preview(ClipboardPreview::Kind::Text);
        }
        if (std::any_of(subject.begin(), subject.end(), [](QChar c) { return c.isSpace(); })) {
            return preview(ClipboardPreview::Kind::Text);
        }
    }
    // The whole subject is parsed, not the sample, whose cut and ellipsis could change the result.
    const QUrl parsed(subject, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty()) {
        return preview(ClipboardPreview::Kind::Text);
    }
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // A web address needs a host to count as a link, so a bare "http:" stays text.
        return preview(parsed.host().isEmpty() ? ClipboardPreview::Kind::Text : ClipboardPreview::Kind::Link);
    }
    // The extra 1 is the colon. "mailto:" has 7 bytes against 6 + 1, so nothing follows the
    // scheme, while "mailto:a" has 8. Schemes other than http and https become links only when the
    // URL was given explicitly.
    const bool hasRest = utf8Length(subject) > scheme.size() + 1;
    return preview(explicitLink && hasRest ? ClipboardPreview::Kind::Link : ClipboardPreview::Kind::Text);
}

std::optional<QByteArray> jpeg(const QImage& image, int pixelLimit, qsizetype byteLimit) {
    if (image.isNull()) {
        return std::nullopt;
    }
    // JPEG has no alpha channel, so the picture is painted over white; transparent parts would
    // otherwise have no defined colour.
    QImage opaque(scaledWithin(image.size(), pixelLimit), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(opaque.rect(), image);
    painter.end();
    // The size in pixels stays fixed while the quality falls, and the first result that fits is
    // taken. An empty result, meaning the encoding failed, moves on to the next quality too.
    for (const int quality : {76, 54, 34, 18}) {
        const QByteArray bytes = images::encodedImage(opaque, "JPEG", quality);
        if (!bytes.isEmpty() && bytes.size() <= byteLimit) {
            return bytes;
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> artwork(const QImage& image, int pixelLimit, qsizetype byteLimit) {
    if (image.isNull()) {
        return std::nullopt;
    }
    if (!image.hasAlphaChannel()) {
        return jpeg(image, pixelLimit, byteLimit);
    }
    // PNG is lossless, so fewer pixels are the way to fewer bytes. A 2000 x 1000 picture with a
    // limit of 320 is tried with longer sides of 320, 160, 80 and so on down to 1; the next
    // halving gives 0 and ends the loop.
    for (int side = std::min(std::max(image.width(), image.height()), pixelLimit); side > 0; side /= 2) {
        // scaledWithin() has already worked out the proportions, so the aspect ratio is ignored
        // here to get exactly that size.
        const QImage scaled = image.scaled(scaledWithin(image.size(), side), Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QByteArray bytes = images::encodedImage(scaled, "PNG");
        // A failed encoding ends the search, while a result that is merely too large tries the
        // next size.
        if (bytes.isEmpty()) {
            return std::nullopt;
        }
        if (bytes.size() <= byteLimit) {
            return bytes;
        }
    }
    return std::nullopt;
}

std::vector<pasteboard::Item> pasteboardItems(const ClipboardContents& contents) {
    std::vector<pasteboard::Item> items;
    items.reserve(contents.size());
    for (const ClipboardItem& source : contents) {
        pasteboard::Item item;
        for (const auto& [type, data] : source) {
            // Starts as the raw bytes and is replaced only when decoding succeeds, so a
            // representation that does not decode is still passed on.
            pasteboard::Value value = data;
            if (type == kUtf8Text || type == kPlainText) {
                if (auto text = utf8(&data)) {
                    value = *text;
                }
            } else if (type == kUrl) {
                if (auto text = utf8(&data)) {
                    if (const QUrl url(*text, QUrl::StrictMode); url.isValid()) {
                        value = url;
                    }
                }
            }
            item.push_back({type, std::move(value)});
        }
        items.push_back(std::move(item));
    }
    return items;
}

ClipboardContents contentsOf(const std::vector<pasteboard::Item>& items) {
    ClipboardContents contents;
    for (const pasteboard::Item& source : items) {
        ClipboardItem item;
        for (const auto& representation : source) {
            if (supportedTypes().contains(representation.type)) {
                // If a type occurs twice in one item, emplace keeps the first value.
                item.emplace(representation.type, pasteboard::bytesOf(representation.value));
            }
        }
        // An item without a supported type is left out, because isSupported() refuses contents
        // that include an empty item. The result can be empty, which isSupported() refuses as
        // well.
        if (!item.empty()) {
            contents.push_back(std::move(item));
        }
    }
    return contents;
}

} // namespace tavrin::link::clipboard
