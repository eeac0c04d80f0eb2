#pragma once

#include "files/TavrinFileEntry.h"

#include <QImage>
#include <QString>
#include <cstddef>
#include <memory>

namespace tavrin::files {

// A request for the picture of one entry at one display scale (pixels per point). Any change of the
// entry (name, size, type, dates, availability) makes a new key and so a new picture.
struct ThumbnailKey {
    TavrinFileEntry file;
    double scale = 1.0;

    // Pictures are at most 176 points on their longest side.
    static constexpr double kPointLimit = 176.0;

    // ceil(176 × scale), kept within a sane range whatever the scale.
    int pixelLimit() const;
    // The key's file name in the disk cache (without extension): 64 lowercase hex digits. Availability
    // is not part of it, so a file that became unavailable still finds its stored picture.
    QString diskName() const;
    // The text whose SHA-256 digest is the disk name: seven length-prefixed parts.
    QByteArray diskNameText() const;
    // Whether a decoded picture may stand for the file: a torrent's picture must not be blank.
    bool acceptsContent(const QImage& image) const;

    friend bool operator==(const ThumbnailKey&, const ThumbnailKey&) = default;
};

std::size_t qHash(const ThumbnailKey& key, std::size_t seed = 0);

// The picture made for a key: the file's content, or an icon of its type. Never changes once made.
class TavrinFileThumbnail {
public:
    TavrinFileThumbnail(ThumbnailKey key, QImage image, bool usesSystemIcon)
        : key_(std::move(key)), image_(std::move(image)), usesSystemIcon_(usesSystemIcon) {}

    // A type-icon thumbnail; a torrent whose icon is missing or blank gets the blank torrent page.
    static std::shared_ptr<const TavrinFileThumbnail> typeIcon(ThumbnailKey key, QImage icon);

    const ThumbnailKey& key() const { return key_; }
    // Null only when not even a type icon could be had.
    const QImage& image() const { return image_; }
    // True for type icons: they are never written to disk and are made again on a retry.
    bool usesSystemIcon() const { return usesSystemIcon_; }

private:
    ThumbnailKey key_;
    QImage image_;
    bool usesSystemIcon_;
};

using ThumbnailPtr = std::shared_ptr<const TavrinFileThumbnail>;

// True for a file named "*.torrent" (case-insensitive).
bool isTorrentName(const QString& name);

} // namespace tavrin::files
