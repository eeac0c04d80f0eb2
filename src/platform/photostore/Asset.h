#pragma once

#include "PhotoTypes.h"

#include <QDateTime>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::photostore {

// One stored file of an asset.
struct AssetResource {
    QString assetLocalIdentifier;
    ResourceType type = ResourceType::Photo;
    // The name the file had when it was added. Metadata only: the store never uses it as a path.
    QString originalFilename;
    // The uniform type identifier of the data ("public.jpeg", "public.mpeg-4", ...).
    QString typeIdentifier;
    qint64 size = 0;
    // Opaque: names the stored bytes inside the store.
    QString storageKey;

    bool operator==(const AssetResource&) const = default;
};

// An immutable snapshot of one photo or video. A change to the library makes new snapshots; the old ones
// keep their values, so they may be read on any thread.
struct Asset {
    // A UUID in upper case; never begins with "capture:".
    QString localIdentifier;
    MediaType mediaType = MediaType::Unknown;
    std::optional<QDateTime> creationDate;
    std::optional<QDateTime> modificationDate;
    std::optional<QDateTime> addedDate;
    // As displayed: an image's orientation and a video's rotation are applied.
    QSize pixelSize;
    SourceType sourceType = SourceType::UserLibrary;
    // Whether the asset may be moved to Recently Deleted by an application.
    bool canDelete = true;
    // In the order they were added: the original first.
    std::vector<AssetResource> resources;

    bool operator==(const Asset&) const = default;
};

using AssetRef = std::shared_ptr<const Asset>;

} // namespace tavrin::photostore
