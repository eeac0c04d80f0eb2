/*
 * Gathers what a change wants done and carries none of it out: no file or catalog is touched here.
 * Creations and deletions collect separately, and each creation call returns the entry it has just
 * appended, so the caller can go on setting its properties.
 */
#include "ChangeRequest.h"

#include "platform/coding/UuidText.h"

#include <QUuid>

namespace tavrin::photostore {

AssetCreationRequest::AssetCreationRequest(ResourceType type, ResourceSource source,
                                           ResourceCreationOptions options)
    : placeholder_{coding::uuidText(QUuid::createUuid())}, resourceType_(type), source_(std::move(source)),
      options_(std::move(options)) {}

void AssetCreationRequest::setSourceType(SourceType type) {
    sourceType_ = type;
    // Raised by the call, not by the value: passing the default still counts as setting an owner
    // property.
    setsOwnerProperties_ = true;
}

void AssetCreationRequest::setCanDelete(bool canDelete) {
    canDelete_ = canDelete;
    setsOwnerProperties_ = true;
}

AssetCreationRequest& ChangeRequest::createAssetFromData(ResourceType type, QByteArray data,
                                                         ResourceCreationOptions options) {
    options.shouldMoveFile = false;
    return creations_.emplace_back(type, ResourceSource{std::move(data)}, std::move(options));
}

AssetCreationRequest& ChangeRequest::createAssetFromFile(ResourceType type, const QString& path,
                                                         ResourceCreationOptions options) {
    const bool move = options.shouldMoveFile;
    return creations_.emplace_back(type, ResourceSource{path, move}, std::move(options));
}

void ChangeRequest::deleteAssets(const QStringList& localIdentifiers) {
    for (const auto& identifier : localIdentifiers) {
        // Keeps each identifier once, in the order first named: A, B, A leaves A, B.
        if (!deletions_.contains(identifier)) {
            deletions_.append(identifier);
        }
    }
}

} // namespace tavrin::photostore
