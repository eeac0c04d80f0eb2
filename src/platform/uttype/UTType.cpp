#include "UTType.h"

#include <QHashFunctions>
#include <QLatin1String>
#include <array>
#include <string_view>

namespace tavrin {
namespace detail {

// Lists are space-separated; the first extension and MIME type are the preferred ones.
struct UTTypeRecord {
    const char* identifier;
    const char* parents;
    const char* extensions;
    const char* mimeTypes;
};

} // namespace detail

namespace {

using detail::UTTypeRecord;

constexpr std::array kTypes{
    UTTypeRecord{"public.item", "", "", ""},
    UTTypeRecord{"public.content", "public.item", "", ""},
    UTTypeRecord{"public.data", "public.item", "", "application/octet-stream"},
    UTTypeRecord{"public.directory", "public.item", "", ""},
    UTTypeRecord{"public.folder", "public.directory", "", ""},
    UTTypeRecord{"public.composite-content", "public.content", "", ""},
    UTTypeRecord{"public.archive", "public.data", "", ""},
    UTTypeRecord{"public.image", "public.data public.content", "", ""},
    UTTypeRecord{"public.jpeg", "public.image", "jpeg jpg jpe", "image/jpeg"},
    UTTypeRecord{"public.png", "public.image", "png", "image/png"},
    UTTypeRecord{"public.heic", "public.image", "heic", "image/heic"},
    UTTypeRecord{"public.heif", "public.image", "heif", "image/heif"},
    UTTypeRecord{"com.compuserve.gif", "public.image", "gif", "image/gif"},
    UTTypeRecord{"public.tiff", "public.image", "tiff tif", "image/tiff"},
    UTTypeRecord{"org.webmproject.webp", "public.image", "webp", "image/webp"},
    UTTypeRecord{"public.svg-image", "public.image", "svg", "image/svg+xml"},
    UTTypeRecord{"public.audiovisual-content", "public.data public.content", "", ""},
    UTTypeRecord{"public.movie", "public.audiovisual-content", "", ""},
    UTTypeRecord{"public.mpeg-4", "public.movie", "mp4 mpg4", "video/mp4"},
    UTTypeRecord{"public.quicktime-movie", "public.movie", "mov qt", "video/quicktime"},
    UTTypeRecord{"public.mpeg-4-video", "public.mpeg-4", "m4v", "video/x-m4v"},
    UTTypeRecord{"public.3gpp", "public.movie", "3gp 3gpp", "video/3gpp"},
    UTTypeRecord{"public.avi", "public.movie", "avi", "video/x-msvideo"},
    UTTypeRecord{"org.matroska.mkv", "public.movie", "mkv", "video/x-matroska"},
    UTTypeRecord{"org.webmproject.webm", "public.movie", "webm", "video/webm"},
    UTTypeRecord{"public.audio", "public.audiovisual-content", "", ""},
    UTTypeRecord{"public.mp3", "public.audio", "mp3", "audio/mpeg"},
    UTTypeRecord{"public.mpeg-4-audio", "public.audio", "m4a", "audio/mp4"},
    UTTypeRecord{"org.xiph.flac", "public.audio", "flac", "audio/flac"},
    UTTypeRecord{"public.wav", "public.audio", "wav", "audio/wav"},
    UTTypeRecord{"public.text", "public.data public.content", "", ""},
    UTTypeRecord{"public.plain-text", "public.text", "txt text", "text/plain"},
    UTTypeRecord{"public.utf8-plain-text", "public.plain-text", "", "text/plain;charset=utf-8"},
    UTTypeRecord{"public.utf16-plain-text", "public.plain-text", "", "text/plain;charset=utf-16"},
    UTTypeRecord{"public.rtf", "public.text", "rtf", "text/rtf application/rtf"},
    UTTypeRecord{"net.daringfireball.markdown", "public.plain-text", "md markdown", "text/markdown"},
    UTTypeRecord{"public.comma-separated-values-text", "public.text", "csv", "text/csv"},
    UTTypeRecord{"public.json", "public.text", "json", "application/json"},
    UTTypeRecord{"public.xml", "public.text", "xml", "application/xml text/xml"},
    UTTypeRecord{"public.html", "public.text", "html htm", "text/html"},
    UTTypeRecord{"public.source-code", "public.plain-text", "", ""},
    UTTypeRecord{"public.c-source", "public.source-code", "c", "text/x-c"},
    UTTypeRecord{"public.c-header", "public.source-code", "h", "text/x-chdr"},
    UTTypeRecord{"public.c-plus-plus-source", "public.source-code", "cpp cc cxx", "text/x-c++src"},
    UTTypeRecord{"public.script", "public.source-code", "", ""},
    UTTypeRecord{"public.shell-script", "public.script", "sh", "application/x-sh"},
    UTTypeRecord{"public.python-script", "public.script", "py", "text/x-python"},
    UTTypeRecord{"public.url", "public.data", "", "text/uri-list"},
    UTTypeRecord{"com.adobe.pdf", "public.data public.composite-content", "pdf", "application/pdf"},
    UTTypeRecord{"public.zip-archive", "public.archive", "zip", "application/zip"},
    UTTypeRecord{"org.gnu.gnu-zip-archive", "public.archive", "gz gzip", "application/gzip"},
    UTTypeRecord{"public.tar-archive", "public.archive", "tar", "application/x-tar"},
};

// Calls `visit` with each word of a space-separated list until it returns true.
template <class Visit> bool anyWord(const char* list, Visit visit) {
    const std::string_view words(list);
    std::size_t start = 0;
    while (start < words.size()) {
        std::size_t end = words.find(' ', start);
        if (end == std::string_view::npos) {
            end = words.size();
        }
        if (end > start && visit(QLatin1String(words.data() + start, static_cast<qsizetype>(end - start)))) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

const UTTypeRecord* find(QStringView identifier) {
    for (const auto& record : kTypes) {
        if (identifier == QLatin1String(record.identifier)) {
            return &record;
        }
    }
    return nullptr;
}

const UTTypeRecord& named(const char* identifier) {
    const UTTypeRecord* record = find(QString::fromLatin1(identifier));
    Q_ASSERT(record);
    return *record;
}

bool recordConforms(const UTTypeRecord& record, const UTTypeRecord& target) {
    if (&record == &target) {
        return true;
    }
    return anyWord(record.parents, [&target](QLatin1String parent) {
        const UTTypeRecord* parentRecord = find(QString(parent));
        return parentRecord && recordConforms(*parentRecord, target);
    });
}

std::optional<QString> first(const char* list) {
    std::optional<QString> found;
    anyWord(list, [&found](QLatin1String word) {
        found = QString(word);
        return true;
    });
    return found;
}

bool lists(const char* list, QStringView value) {
    return anyWord(list,
                   [value](QLatin1String word) { return value.compare(word, Qt::CaseInsensitive) == 0; });
}

} // namespace

UTType::UTType() : record_(&named("public.data")) {}

UTType UTType::item() {
    return UTType(&named("public.item"));
}
UTType UTType::content() {
    return UTType(&named("public.content"));
}
UTType UTType::data() {
    return UTType(&named("public.data"));
}
UTType UTType::directory() {
    return UTType(&named("public.directory"));
}
UTType UTType::folder() {
    return UTType(&named("public.folder"));
}
UTType UTType::image() {
    return UTType(&named("public.image"));
}
UTType UTType::audiovisualContent() {
    return UTType(&named("public.audiovisual-content"));
}
UTType UTType::movie() {
    return UTType(&named("public.movie"));
}
UTType UTType::audio() {
    return UTType(&named("public.audio"));
}
UTType UTType::archive() {
    return UTType(&named("public.archive"));
}
UTType UTType::text() {
    return UTType(&named("public.text"));
}
UTType UTType::plainText() {
    return UTType(&named("public.plain-text"));
}
UTType UTType::sourceCode() {
    return UTType(&named("public.source-code"));
}
UTType UTType::pdf() {
    return UTType(&named("com.adobe.pdf"));
}
UTType UTType::zip() {
    return UTType(&named("public.zip-archive"));
}
UTType UTType::jpeg() {
    return UTType(&named("public.jpeg"));
}
UTType UTType::png() {
    return UTType(&named("public.png"));
}

std::optional<UTType> UTType::fromIdentifier(QStringView identifier) {
    const UTTypeRecord* record = find(identifier);
    if (!record) {
        return std::nullopt;
    }
    return UTType(record);
}

std::optional<UTType> UTType::fromFilenameExtension(QStringView extension, const UTType& conformingTo) {
    if (extension.isEmpty()) {
        return std::nullopt;
    }
    return firstListing(&UTTypeRecord::extensions, extension, conformingTo);
}

std::optional<UTType> UTType::fromMimeType(QStringView mimeType, const UTType& conformingTo) {
    if (mimeType.isEmpty()) {
        return std::nullopt;
    }
    return firstListing(&UTTypeRecord::mimeTypes, mimeType, conformingTo);
}

std::optional<UTType> UTType::firstListing(const char* detail::UTTypeRecord::*list, QStringView value,
                                           const UTType& conformingTo) {
    for (const auto& record : kTypes) {
        if (lists(record.*list, value) && recordConforms(record, *conformingTo.record_)) {
            return UTType(&record);
        }
    }
    return std::nullopt;
}

QString UTType::identifier() const {
    return QString::fromLatin1(record_->identifier);
}

bool UTType::conforms(const UTType& other) const {
    return recordConforms(*record_, *other.record_);
}

std::optional<QString> UTType::preferredFilenameExtension() const {
    return first(record_->extensions);
}

std::optional<QString> UTType::preferredMimeType() const {
    return first(record_->mimeTypes);
}

std::size_t qHash(const UTType& type, std::size_t seed) {
    return ::qHash(type.identifier(), seed);
}

} // namespace tavrin
