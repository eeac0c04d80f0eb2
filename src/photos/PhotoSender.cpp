/*
 * Sends originals in two phases. send() checks the link, looks up the original resource of each
 * asset and lets stageOriginals() copy them all into a scratch folder; only then do the files go
 * to the link, one after another. The stageEvery() workers share one Staging record in the frame
 * of stageOriginals(), which awaits them all before it ends. A failure while staging therefore
 * ends the send before the link is given a file.
 */
#include "PhotoSender.h"

#include "PhotoAssets.h"
#include "PhotoResourceWriter.h"
#include "ScratchFolder.h"
#include "link/transfer/FileTransferError.h"

#include <algorithm>

namespace tavrin::photos {
namespace {

using link::FileTransferError;
using link::FileTransferFailure;

// The peer has to be updated before it takes photos: the desktop, or the other phone.
FileTransferFailure needsUpdate(const PhotoSendLink& link) {
    return FileTransferFailure(link.phonePeer() ? FileTransferError::UpdatePhone
                                                : FileTransferError::UpdateMac);
}

// Before every file: the link must still be connected and still take photos.
void requireSendable(const PhotoSendLink& link) {
    if (link.role() != link::Role::Phone || link.status() != link::Status::Connected) {
        throw FileTransferFailure(FileTransferError::Disconnected);
    }
    if (link.sharingOnly() || link.shareSession() || !link.supportsPhotoTransfer()) {
        throw needsUpdate(link);
    }
}

} // namespace

// The workers of one staging: worker k copies positions k, k + n, k + 2n, ... of n workers. The first
// failure cancels the others and is the one rethrown.
struct PhotoSender::Staging {
    std::vector<photostore::AssetResource> resources;
    std::vector<QString> paths;
    // Also the stride of each worker, so it is set before the first one is created and stays
    // fixed.
    std::size_t workers = 0;
    CancellationSource cancellation;
    std::exception_ptr failure;
};

PhotoSender::PhotoSender(ResourceReader& library, QString temporaryFolder)
    : library_(library), temporaryFolder_(std::move(temporaryFolder)) {}

Task<std::optional<double>> PhotoSender::send(std::vector<photostore::AssetRef> assets,
                                              std::vector<QUuid> previewIDs, PhotoSendLink& link,
                                              Acknowledge acknowledge, CancellationToken token) {
    if (link.status() != link::Status::Connected) {
        throw FileTransferFailure(FileTransferError::Disconnected);
    }
    // An empty list counts as a batch here: its size is not 1, so the peer must support batches.
    // The loops below then do nothing and the result is empty.
    if (!link.supportsPhotoTransfer() || (assets.size() != 1 && !link.supportsBatches())) {
        throw needsUpdate(link);
    }
    // Held in the coroutine's frame, so the staged files stay in place until the last sendFile has
    // been awaited.
    const ScratchFolder folder(temporaryFolder_);

    std::vector<photostore::AssetResource> resources;
    std::vector<QString> paths;
    for (std::size_t position = 0; position < assets.size(); ++position) {
        const photostore::AssetResource* original = originalMediaResource(*assets[position]);
        if (!original) {
            throw FileTransferFailure(FileTransferError::ReadFailed);
        }
        resources.push_back(*original);
        // Named by position, so two originals with the same filename do not collide; the real name
        // travels in the request.
        paths.push_back(folder.file(QString::number(position)));
    }
    auto staging = stageOriginals(resources, paths, token);
    co_await std::move(staging);

    std::optional<double> confirmation;
    for (std::size_t position = 0; position < resources.size(); ++position) {
        token.checkCancellation();
        // The ids may be fewer than the assets: with 3 assets and 2 ids, the third file goes
        // without an id and is not acknowledged.
        const std::optional<QUuid> previewID =
            position < previewIDs.size() ? std::optional(previewIDs[position]) : std::nullopt;
        // Checked again for each file, because the link can drop or change while the previous one
        // is awaited.
        requireSendable(link);
        link::FileSend request;
        request.path = paths[position];
        request.name = resources[position].originalFilename;
        request.allowEmpty = false;
        request.final = position + 1 == resources.size();
        request.itemID = previewID;
        auto sending = link.sendFile(std::move(request), token);
        confirmation = co_await std::move(sending);
        if (previewID && acknowledge) {
            acknowledge(*previewID, confirmation);
        }
    }
    co_return confirmation;
}

Task<> PhotoSender::stageOriginals(std::vector<photostore::AssetResource> resources,
                                   std::vector<QString> paths, CancellationToken token) {
    Staging staging{std::move(resources), std::move(paths), 0, {}, nullptr};
    staging.workers = std::min(staging.resources.size(), maxStagingWorkers);
    // The callback refers to `staging`, so the registration is declared after it and destroyed
    // before it. It passes the caller's cancellation on to the source whose token the writes hold.
    const auto registration = token.onCancel([&staging] { staging.cancellation.cancel(); });
    std::vector<Task<>> workers;
    for (std::size_t first = 0; first < staging.workers; ++first) {
        workers.push_back(stageEvery(first, staging));
    }
    // The loop goes on after a failure, since each worker holds a reference to `staging`.
    // stageEvery() catches what its copies throw, so the failure surfaces only after the loop.
    for (Task<>& worker : workers) {
        co_await std::move(worker);
    }
    if (staging.failure) {
        std::rethrow_exception(staging.failure);
    }
}

Task<> PhotoSender::stageEvery(std::size_t first, Staging& staging) {
    try {
        // With 7 resources and 3 workers, the one starting at 0 copies 0, 3 and 6, the next 1 and
        // 4, the last 2 and 5.
        for (std::size_t position = first; position < staging.resources.size(); position += staging.workers) {
            auto writing = PhotoResourceWriter::write(library_, disk_, staging.resources[position],
                                                      staging.paths[position], staging.cancellation.token());
            co_await std::move(writing);
        }
    } catch (...) {
        // The cancel below can make the other workers throw CancellationError; keeping only the
        // first exception stops that from hiding the real cause.
        if (!staging.failure) {
            staging.failure = std::current_exception();
        }
        staging.cancellation.cancel();
    }
}

} // namespace tavrin::photos
