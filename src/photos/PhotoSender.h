#pragma once

#include "PhotoSendLink.h"
#include "ResourceReader.h"
#include "platform/photostore/Asset.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/SerialExecutor.h"

#include <QString>
#include <QUuid>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin::photos {

// Sends photos and videos as their unedited original files: every asset's original is copied out of the
// library into a staging folder of its own first, then the files go through the link one at a time as
// one batch. Main thread only; the library outlives the sender, the sender the tasks it returns.
class PhotoSender {
public:
    // Told of each acknowledged file that has a preview id, before the next file starts.
    using Acknowledge = std::function<void(const QUuid& previewID, std::optional<double> confirmation)>;

    // Originals copied at once while staging.
    static constexpr std::size_t maxStagingWorkers = 3;

    // Originals are read from `library`; staging folders are made in `temporaryFolder`.
    PhotoSender(ResourceReader& library, QString temporaryFolder);

    // Sends `assets` in order, file i with item id previewIDs[i] when there is one, the last one closing
    // the batch, and returns the last file's confirmation time (none without files or time). Throws
    // FileTransferFailure: Disconnected without a connected link, UpdateMac (UpdatePhone on the link to
    // another phone) when the peer takes no photos or, for other than one asset, no batches, ReadFailed
    // when an original cannot be staged; and what the link's sendFile throws, CancellationError, or
    // std::system_error when the staging folder cannot be made. Nothing is sent unless every original
    // is staged; files sent before a failure stay sent. The staging folder is gone when it returns.
    Task<std::optional<double>> send(std::vector<photostore::AssetRef> assets, std::vector<QUuid> previewIDs,
                                     PhotoSendLink& link, Acknowledge acknowledge,
                                     CancellationToken token = {});

private:
    struct Staging;

    Task<> stageOriginals(std::vector<photostore::AssetResource> resources, std::vector<QString> paths,
                          CancellationToken token);
    Task<> stageEvery(std::size_t first, Staging& staging);

    ResourceReader& library_;
    QString temporaryFolder_;
    // Last: the writes posted to it finish before the rest goes.
    SerialExecutor disk_{"photo-staging"};
};

} // namespace tavrin::photos
