#include "HandedUrl.h"

namespace tavrin::app {

std::optional<QUrl> handedUrl(const QString& text) {
    // An escape ("%61") is the most text shrinks by once parsed, three characters to one, so longer
    // text cannot fit and is not parsed at all.
    if (text.isEmpty() || text.size() > 3 * kMaximumHandedUrlLength) {
        return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("tavrin-vask")) {
        return std::nullopt;
    }
    // Measured as it is handed over: non-ASCII text grows up to nine bytes a character once encoded.
    if (url.toEncoded().size() > kMaximumHandedUrlLength) {
        return std::nullopt;
    }
    return url;
}

QByteArray handOverMessage(const std::optional<QUrl>& url) {
    return (url ? url->toEncoded() : QByteArray()) + '\n';
}

std::optional<std::optional<QUrl>> readHandOverMessage(const QByteArray& line) {
    if (line.isEmpty()) {
        return std::optional<QUrl>();
    }
    // No start sends a longer line, though one with escapes may read as a URL short enough.
    if (line.size() > kMaximumHandedUrlLength) {
        return std::nullopt;
    }
    // Encoded URLs are ASCII; anything else did not come from handOverMessage.
    for (const char c : line) {
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7e) {
            return std::nullopt;
        }
    }
    const auto url = handedUrl(QString::fromLatin1(line));
    if (!url) {
        return std::nullopt;
    }
    return std::optional<QUrl>(*url);
}

} // namespace tavrin::app
