/*
 * Makes the picture for the first file of a share. leadingThumbnail() checks the file's kind, has
 * contentThumbnail() try its content on the decoder and turns to the system icon when a document
 * gives none. The source travels with the image, so sourceWord() can name what is shown.
 */
#include "LeadingThumbnail.h"

#include "files/thumbnails/ContentPicture.h"
#include "files/thumbnails/ImageDecoding.h"
#include "files/thumbnails/PdfPicture.h"
#include "link/presence/TavrinFilePreview.h"
#include "platform/uttype/UTType.h"

#include <QFileInfo>

namespace tavrin::share {
namespace {

constexpr double kIconScale = 3;

// A missing or unknown suffix counts as plain data.
UTType documentType(const QString& path) {
    return UTType::fromFilenameExtension(QFileInfo(path).suffix()).value_or(UTType::data());
}

// What can be made off the main thread: the picture of the content, or nothing.
std::optional<LeadingThumbnail> contentThumbnail(const QString& path, bool isImage) {
    if (isImage) {
        QImage image = files::decodeImage(path, kThumbnailPixels).image;
        return image.isNull() ? std::nullopt : std::optional(LeadingThumbnail{LeadingThumbnail::Source::Photo, image});
    }
    const UTType type = documentType(path);
    // Nothing is read from an archive; the empty result sends the caller on to the icon.
    if (type.conforms(UTType::archive())) {
        return std::nullopt;
    }
    // A PDF whose first page cannot be drawn is not given up: it goes on to the general preview
    // below.
    if (type.conforms(UTType::pdf())) {
        if (QImage page = files::pdfFirstPage(path, kThumbnailPixels); !page.isNull()) {
            return LeadingThumbnail{LeadingThumbnail::Source::PdfPage, page};
        }
    }
    QImage preview = files::contentPicture(path, type, kThumbnailPixels);
    return preview.isNull() ? std::nullopt : std::optional(LeadingThumbnail{LeadingThumbnail::Source::Preview, preview});
}

} // namespace

QString sourceWord(LeadingThumbnail::Source source) {
    switch (source) {
    case LeadingThumbnail::Source::Photo:
        return QStringLiteral("photo");
    case LeadingThumbnail::Source::PdfPage:
        return QStringLiteral("PDF page");
    case LeadingThumbnail::Source::Preview:
        return QStringLiteral("preview");
    case LeadingThumbnail::Source::DocumentIcon:
        return QStringLiteral("document icon");
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return {};
}

Task<std::optional<LeadingThumbnail>> leadingThumbnail(const SharePayload& payload, SerialExecutor& decoder) {
    if (payload.files.empty()) {
        co_return std::nullopt;
    }
    const SharePayload::File first = payload.files.front();
    const bool isImage = std::holds_alternative<SharePayload::Image>(first.kind);
    if (!isImage && !std::holds_alternative<SharePayload::Document>(first.kind)) {
        co_return std::nullopt;
    }
    const QString path = first.path;
    // The path and the flag are captured by value, so the work on the decoder does not touch the
    // payload.
    auto made = runOn(decoder, [path, isImage] { return contentThumbnail(path, isImage); });
    std::optional<LeadingThumbnail> content = co_await std::move(made);
    // A .zip comes back empty and goes on to the icon, while a photo that did not decode ends here
    // with nothing.
    if (content || isImage) {
        co_return content;
    }
    QImage icon = link::TavrinFilePreview::systemDocumentIcon(path, documentType(path), kIconScale);
    if (icon.isNull()) {
        co_return std::nullopt;
    }
    co_return LeadingThumbnail{LeadingThumbnail::Source::DocumentIcon, icon};
}

} // namespace tavrin::share
