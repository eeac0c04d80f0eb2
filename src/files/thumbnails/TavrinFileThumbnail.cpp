/*
 * Gives thumbnails their identity and decides which pictures may stand for a torrent file. A key's
 * fields become length-prefixed text, whose hash is the name on disk, so a changed date, size or
 * scale leads to another name. Torrent content and icons must pass an artwork check, and an icon
 * that fails gives way to a blank page.
 */
#include "TavrinFileThumbnail.h"

#include "TypeIcons.h"
#include "files/FileName.h"
#include "link/presence/TavrinFilePreview.h"
#include "platform/crypto/Hash.h"

#include <QHashFunctions>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace tavrin::files {
namespace {

using Artwork = link::TavrinFilePreview::DocumentArtwork;

// Scales beyond this would only make huge pictures nobody displays.
constexpr double kMaximumScale = 8.0;

// Shortest form that reads back as the same value, in positional notation and always with a fraction:
// 3 gives "3.0", 100.25 gives "100.25".
QByteArray doubleText(double value) {
    // Fixed notation takes over 300 characters for the largest and smallest doubles, which this
    // buffer holds.
    std::array<char, 512> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    std::string text(buffer.data(), result.ptr);
    if (std::isfinite(value) && text.find('.') == std::string::npos) {
        text += ".0";
    }
    return QByteArray::fromStdString(text);
}

// The length keeps neighbouring parts apart: "ab" and "c" give "2:ab1:c", "a" and "bc" give
// "1:a2:bc".
void appendPart(QByteArray& text, const QByteArray& part) {
    text += QByteArray::number(part.size());
    text += ':';
    text += part;
}

} // namespace

int ThumbnailKey::pixelLimit() const {
    // A scale that is not finite counts as 1, and the result is at least 1 pixel even for scale 0.
    const double clamped = std::isfinite(scale) ? std::clamp(scale, 0.0, kMaximumScale) : 1.0;
    return std::max(1, static_cast<int>(std::ceil(kPointLimit * clamped)));
}

QString ThumbnailKey::diskName() const {
    return QString::fromLatin1(crypto::sha256(diskNameText()).toHex());
}

// The order and form of the parts decide the disk name, so changing either orphans the names
// already in use.
QByteArray ThumbnailKey::diskNameText() const {
    QByteArray text;
    appendPart(text, file.id.toString().toUtf8());
    appendPart(text, file.name.toUtf8());
    appendPart(text, file.type.identifier().toUtf8());
    appendPart(text, doubleText(file.date.secondsSince2001));
    appendPart(text,
               file.modificationDate ? doubleText(file.modificationDate->secondsSince2001) : QByteArray());
    // An unknown size gives "0:", which differs from the "1:0" of an empty file.
    appendPart(text, file.size ? QByteArray::number(*file.size) : QByteArray());
    appendPart(text, doubleText(scale));
    return text;
}

bool ThumbnailKey::acceptsContent(const QImage& image) const {
    return !isTorrentName(file.name) ||
           link::TavrinFilePreview::isUsableDocumentArtwork(image, Artwork::TorrentThumbnail);
}

std::size_t qHash(const ThumbnailKey& key, std::size_t seed) {
    seed = QtPrivate::QHashCombine()(seed, key.file);
    return QtPrivate::QHashCombine()(seed, key.scale);
}

ThumbnailPtr TavrinFileThumbnail::typeIcon(ThumbnailKey key, QImage icon) {
    if (isTorrentName(key.file.name) &&
        !link::TavrinFilePreview::isUsableDocumentArtwork(icon, Artwork::TorrentIcon)) {
        // This needs the key, so it must come before the key is moved below.
        icon = blankTorrentPage(key.pixelLimit());
    }
    return std::make_shared<const TavrinFileThumbnail>(std::move(key), std::move(icon), true);
}

bool isTorrentName(const QString& name) {
    return pathExtension(name).compare(QStringLiteral("torrent"), Qt::CaseInsensitive) == 0;
}

} // namespace tavrin::files
