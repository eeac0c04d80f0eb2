#pragma once

#include "Asset.h"
#include "PhotoTypes.h"
#include "ResourceSource.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

namespace tavrin::photostore {

struct ResourceCreationOptions {
    // Kept as the resource's original file name; never used as a path.
    QString originalFilename;
    // For a file: take the file itself, which is gone from its path once the asset is committed;
    // otherwise the library keeps a copy.
    bool shouldMoveFile = false;
    // The uniform type identifier to record; empty records the type found in the data.
    QString contentType;
};

// Names the asset a creation request will make, before the change commits.
struct AssetPlaceholder {
    QString localIdentifier;
};

// One asset to be created by the change.
class AssetCreationRequest {
public:
    AssetCreationRequest(ResourceType type, ResourceSource source, ResourceCreationOptions options);

    // The new asset's identifier, the same after the commit.
    const AssetPlaceholder& placeholder() const { return placeholder_; }

    // Defaults to the time of the commit; none makes an asset without a creation date.
    void setCreationDate(std::optional<QDateTime> date) { creationDate_ = std::move(date); }

    // The library owner only (an application's change fails with ChangeNotSupported): for items that
    // are not the user's own, such as a shared album's.
    void setSourceType(SourceType type);
    void setCanDelete(bool canDelete);

    ResourceType resourceType() const { return resourceType_; }
    const ResourceSource& source() const { return source_; }
    const ResourceCreationOptions& options() const { return options_; }
    // None while the default (the commit's time) applies.
    const std::optional<std::optional<QDateTime>>& creationDate() const { return creationDate_; }
    SourceType sourceType() const { return sourceType_; }
    bool canDelete() const { return canDelete_; }
    bool setsOwnerProperties() const { return setsOwnerProperties_; }

private:
    AssetPlaceholder placeholder_;
    ResourceType resourceType_;
    ResourceSource source_;
    ResourceCreationOptions options_;
    std::optional<std::optional<QDateTime>> creationDate_;
    SourceType sourceType_ = SourceType::UserLibrary;
    bool canDelete_ = true;
    bool setsOwnerProperties_ = false;
};

// What a change block asks for. It lives only while the block runs, on the store's worker; the block
// must not keep references to it, nor touch main-thread state (pass results out under a lock).
class ChangeRequest {
public:
    // A new asset with one resource, from the resource's bytes or from a file.
    AssetCreationRequest& createAssetFromData(ResourceType type, QByteArray data,
                                              ResourceCreationOptions options = {});
    AssetCreationRequest& createAssetFromFile(ResourceType type, const QString& path,
                                              ResourceCreationOptions options = {});
    // Moves the assets to Recently Deleted, after the user confirms.
    void deleteAssets(const QStringList& localIdentifiers);

    const std::deque<AssetCreationRequest>& creations() const { return creations_; }
    const QStringList& deletions() const { return deletions_; }

private:
    std::deque<AssetCreationRequest> creations_; // a deque keeps handed-out references valid
    QStringList deletions_;
};

} // namespace tavrin::photostore
