// Receiving files: the header and chunks the receive loop hands over, the finished file stored by role
// (the desktop's Downloads folder, the phone's photo or file library), the answer to the sender, and
// the events and arrivals the interface shows.

#include "link/core/TavrinLink.h"
#include "link/transfer/FileHeader.h"
#include "link/transfer/IncomingFile.h"
#include "platform/runtime/MainThread.h"

#include <algorithm>
#include <bit>

namespace tavrin::link {
namespace {

// How long an open batch waits for the header of its next file.
constexpr double kNextBatchFileWait = 30.0;
// The earliest an answered item lands: soon after the answer, and a little after its release.
constexpr double kLandingAfterAnswer = 0.12;
constexpr double kLandingAfterRelease = 0.2;

QByteArray bigEndianDouble(double value) {
    auto bits = std::bit_cast<std::uint64_t>(value);
    QByteArray bytes(8, '\0');
    for (int i = 7; i >= 0; --i) {
        bytes[i] = static_cast<char>(bits & 0xFF);
        bits >>= 8;
    }
    return bytes;
}

// The card of an item that arrived without a live preview of the sender.
TavrinFilePreview defaultCard(double releasedAt) {
    TavrinFilePreview card;
    card.id = QUuid::createUuid();
    card.pose = {0.5, 0.5, 136, 1.0, 0};
    card.releasedAt = releasedAt;
    return card;
}

} // namespace

std::optional<QString> TavrinLink::incomingFilesFolder() const {
    return role_ == Role::Mac ? environment_.downloadsFolder : environment_.temporaryFolder;
}

// The worker the receptions share: it writes large files, so the main thread does not wait on the disk,
// and syncs and places every file.
std::shared_ptr<SerialExecutor> TavrinLink::fileWorker() {
    if (!fileWritingWorker_) {
        fileWritingWorker_ = std::make_shared<SerialExecutor>("incoming-file");
    }
    return fileWritingWorker_;
}

void TavrinLink::receiveFileHeader(const ConnectionPtr& connection, const PairingKey& key) {
    receiveLengthPrefixed(
        connection, FileMessage::FileHeader,
        [this, key](const ConnectionPtr& current, const QByteArray& json) {
            const auto header = decodeFileHeader(json);
            const std::int64_t minimumSize = capabilities_.macFileTransfer || shareSession_ ? 0 : 1;
            if (!header || header->size < minimumSize) {
                disconnect();
                return;
            }
            const bool batchWasOpen = receivingBatch_;
            nextBatchFileBy_.reset();
            const auto folder = incomingFilesFolder();
            incomingFile_ = std::make_shared<IncomingFile>(*header, role_, folder, folder.value_or(QString()),
                                                           fileWorker(), std::move(sparePartialFile_));
            receivingBatch_ = true;
            updateTransferActivity();
            const auto preview = previewFor(*incomingFile_);
            if (role_ == Role::Phone && !batchWasOpen && !incomingRoute_) {
                const bool photos =
                    preview && !preview->items.empty()
                        ? TavrinFilePreview::targetsPhotos(preview->items, std::nullopt)
                        : TavrinFilePreview::photosMediaType(incomingFile_->filename()).has_value();
                const Destination destination = photos ? Destination::Photos : Destination::Files;
                incomingRoute_ = destination;
                Q_EMIT receiving(destination);
                presentRemoteDrag();
            }
            Q_EMIT receptionEvent(FileReception::started(preview ? preview->releasedAt : std::nullopt));
            if (current != connection_) {
                return;
            }
            if (incomingFile_->remaining() == 0) {
                detach(finishReceiving(current, incomingFile_));
            }
            if (current == connection_) {
                receiveMessage(current, key);
            }
        });
}

namespace {

// The receive of the chunk after `remaining` bytes: with the type byte of the frame after it, but for
// the last chunk, after which the sender waits for the answer.
std::size_t chunkReceive(std::int64_t remaining) {
    const std::int64_t count = std::min(remaining, kFileChunkBytes);
    return static_cast<std::size_t>(count + (remaining > count ? 1 : 0));
}

} // namespace

// While more chunks follow, a chunk is read together with the type byte of the next frame (the sender
// writes chunk frames back to back), which saves that byte a receive of its own. The type byte is then
// handled as if read on its own.
void TavrinLink::receiveFileChunk(const ConnectionPtr& connection, const PairingKey& key) {
    if (!incomingFile_ || incomingFile_->remaining() <= 0) {
        disconnect();
        return;
    }
    const std::int64_t remaining = incomingFile_->remaining();
    const auto count = static_cast<qsizetype>(std::min(remaining, kFileChunkBytes));
    const bool nextFrameFollows = remaining > count;
    receive(connection, chunkReceive(remaining),
            [this, key, count, nextFrameFollows](const ConnectionPtr& current, const QByteArray& bytes) {
                const std::shared_ptr<IncomingFile> file = incomingFile_;
                if (file) {
                    file->append(bytes, count);
                    if (file->remaining() == 0) {
                        detach(finishReceiving(current, file));
                    }
                }
                if (current != connection_) {
                    return;
                }
                const std::optional<std::uint8_t> nextType =
                    nextFrameFollows ? std::optional(static_cast<std::uint8_t>(bytes[count])) : std::nullopt;
                if (!file || file->hasRoomToWrite()) {
                    continueAfterChunk(current, key, nextType);
                    return;
                }
                // The disk is behind: the peer is held back until the writes catch up.
                const std::weak_ptr<LinkConnection> weak = current;
                file->whenRoomToWrite(lifetime_.guard([this, weak, key, nextType] {
                    const ConnectionPtr still = weak.lock();
                    if (still && still == connection_) {
                        continueAfterChunk(still, key, nextType);
                    }
                }));
            });
}

void TavrinLink::continueAfterChunk(const ConnectionPtr& connection, const PairingKey& key,
                                    std::optional<std::uint8_t> nextType) {
    if (nextType) {
        dispatchFrame(connection, key, *nextType);
    } else {
        receiveMessage(connection, key);
    }
}

Task<> TavrinLink::finishReceiving(std::weak_ptr<LinkConnection> connection, std::shared_ptr<IncomingFile> file) {
    const auto watch = lifetime_.watch();
    auto finishing = file->finishWriting();
    const std::optional<QString> path = co_await std::move(finishing);
    const ConnectionPtr current = connection.lock();
    if (!watch.alive() || !current || current != connection_ || incomingFile_ != file) {
        co_return; // the reception ended meanwhile; releasing the record deletes its partial file
    }
    if (!path) {
        acknowledge(FileReception::interrupted(), current);
        co_return;
    }
    if (role_ == Role::Mac) {
        auto publishing = file->publish();
        const FileReception published = co_await std::move(publishing);
        const ConnectionPtr still = connection.lock();
        if (watch.alive() && still && still == connection_ && incomingFile_ == file) {
            acknowledge(published, still);
        }
        co_return;
    }
    incomingSave_ = std::make_unique<CancellationSource>();
    detach(storeOnPhone(current, file, *path, incomingSave_->token()));
}

Task<> TavrinLink::storeOnPhone(std::weak_ptr<LinkConnection> connection, std::shared_ptr<IncomingFile> file,
                                QString path, CancellationToken token) {
    const auto watch = lifetime_.watch();
    const auto stillCurrent = [&] {
        return watch.alive() && !token.isCancelled() && connection.lock() == connection_ && connection_ &&
               incomingFile_ == file;
    };
    IncomingFileStore* store = environment_.incomingFileStore;
    const QString name = file->filename();
    std::optional<FileReception> reception;
    std::optional<bool> fallbackPermissionDenied;
    if (!store) {
        reception = FileReception::interrupted();
    } else {
        const auto publishToLibrary = [&]() -> Task<FileReception> {
            try {
                auto publishing = store->publishToLibrary(path, name, token);
                const QString published = co_await std::move(publishing);
                co_return file->didPublish(published);
            } catch (const CancellationError&) {
                throw;
            } catch (const std::exception&) {
                co_return FileReception::interrupted();
            }
        };
        try {
            if (!receivesTrustedFilesOnly_ && hasInteractivePhotoAccess()) {
                std::optional<QString> assetID;
                std::optional<PhotoImportFailure> refused;
                try {
                    auto importing = store->importMedia(path, name, token);
                    assetID = co_await std::move(importing);
                } catch (const PhotoImportFailure& failure) {
                    refused = failure;
                } catch (const CancellationError&) {
                    throw;
                } catch (const std::exception&) {
                    // Any other failure of the library is a refusal too: the sender must hear an answer.
                    refused = PhotoImportFailure(false);
                }
                if (!watch.alive() || token.isCancelled()) {
                    co_return;
                }
                if (assetID) {
                    reception = FileReception::saved(name, Destination::Photos, assetID, std::nullopt, true);
                } else if (!refused) {
                    auto publishing = publishToLibrary();
                    reception = co_await std::move(publishing);
                } else {
                    // Movies the library refuses, and photos once access is gone, are kept as files.
                    const auto type = TavrinFilePreview::photosMediaType(name);
                    const bool isMovie = type && type->conforms(UTType::movie());
                    if (!hasInteractivePhotoAccess() || isMovie) {
                        auto publishing = publishToLibrary();
                        reception = co_await std::move(publishing);
                        fallbackPermissionDenied = refused->permissionDenied();
                    } else {
                        reception = FileReception::photoSaveFailed(name, refused->permissionDenied());
                    }
                }
            } else {
                auto publishing = publishToLibrary();
                reception = co_await std::move(publishing);
            }
        } catch (const CancellationError&) {
            co_return;
        }
    }
    if (!stillCurrent()) {
        co_return;
    }
    incomingSave_.reset();
    acknowledge(*reception, connection.lock());
    if (fallbackPermissionDenied && reception->kind == FileReception::Kind::Saved && watch.alive()) {
        Q_EMIT photoFallback(reception->name, *fallbackPermissionDenied);
    }
}

void TavrinLink::acknowledge(const FileReception& reception, const ConnectionPtr& connection) {
    const std::shared_ptr<IncomingFile> file = std::move(incomingFile_);
    updateTransferActivity();
    if (reception.kind != FileReception::Kind::Saved) {
        sparePartialFile_.reset();
        receivingBatch_ = false;
        nextBatchFileBy_.reset();
        updateTransferActivity();
        send(QByteArray(1, static_cast<char>(FileMessage::FileSaveFailed)), connection);
        incomingRoute_.reset();
        setRemoteFilePreview(std::nullopt);
        publishArrivals(now());
        Q_EMIT receptionEvent(reception);
        return;
    }
    const double time = now();
    const bool final = !file || file->isFinal();
    receivingBatch_ = !final;
    nextBatchFileBy_ = final ? std::nullopt : std::optional<double>(time + kNextBatchFileWait);
    updateTransferActivity();

    const auto preview = file ? previewFor(*file) : std::nullopt;

    // A phone with a batch-capable peer answers and lands every file; others only the final one.
    const bool batchAnswer = role_ == Role::Phone && capabilities_.batches;
    const bool timed = (final || batchAnswer) && capabilities_.filePreview;
    std::optional<double> confirmation;
    QByteArray answer(1, static_cast<char>(FileMessage::FileSaved));
    if (capabilities_.filePreview) {
        if (timed) {
            const double releasedAt = preview && preview->releasedAt ? *preview->releasedAt : time;
            confirmation = std::max(time + kLandingAfterAnswer, releasedAt + kLandingAfterRelease);
        }
        answer += bigEndianDouble(confirmation ? peerClock_.toPeer(*confirmation) : 0.0);
    }
    send(answer, connection);
    if (final) {
        sparePartialFile_.reset();
    } else {
        // After the answer is on its way, while the sender opens its next file.
        postToMain(lifetime_.guard([this] { prepareSparePartialFile(); }));
    }
    Q_EMIT receptionEvent(
        FileReception::saved(reception.name, reception.destination, reception.assetID, confirmation, final));

    // The item's place in the peer's stack, and the card it lands from.
    const std::vector<TavrinFilePreview::Item> noItems;
    const auto& items = preview ? preview->items : noItems;
    const auto match = std::find_if(items.begin(), items.end(), [&](const TavrinFilePreview::Item& item) {
        return file && file->itemID() == item.id;
    });
    const std::optional<TavrinFilePreview::Item> item =
        match != items.end() ? std::optional<TavrinFilePreview::Item>(*match) : std::nullopt;
    const int stackIndex =
        item ? static_cast<int>(match - items.begin()) : static_cast<int>(savedPreviews_.size());
    TavrinFilePreview card = preview ? *preview : defaultCard(time);
    if (item || batchAnswer || stackIndex > 0) {
        card = TavrinFilePreview{item ? item->id : QUuid::createUuid(),
                                 card.pose,
                                 item && item->image ? item->image
                                                     : (stackIndex == 0 ? card.image : std::nullopt),
                                 card.releasedAt,
                                 std::nullopt,
                                 {}};
    }
    if (role_ == Role::Phone) {
        card.items = {TavrinFilePreview::Item{card.id, reception.name,
                                              reception.destination == Destination::Photos, std::nullopt}};
        if (!card.image && item && file->previewID()) {
            // The picture may still come: the landing waits for it.
            remotePreview_.expectImage(item->id, *file->previewID());
        }
    }
    savedPreviews_.push_back(SavedPreview{card, reception.destination, reception.assetID,
                                          file ? file->savedPath() : std::nullopt, stackIndex});
    if (final || batchAnswer) {
        publishArrivals(timed ? *confirmation : time);
        if (final) {
            incomingRoute_.reset();
            setRemoteFilePreview(std::nullopt);
        } else if (preview) {
            // The saved item leaves the peer's stack; a stack left empty is no longer drawn.
            TavrinFilePreview rest = *preview;
            if (item) {
                std::erase_if(rest.items,
                              [&](const TavrinFilePreview::Item& each) { return each.id == item->id; });
            }
            if (rest.items.empty()) {
                incomingPreview_.emptyStack = rest.id;
            }
            setRemoteFilePreview(std::move(rest));
        }
    }
}

void TavrinLink::publishArrivals(double at) {
    if (savedPreviews_.empty()) {
        return;
    }
    std::vector<PreviewArrival> arrivals;
    arrivals.reserve(savedPreviews_.size());
    for (auto& saved : savedPreviews_) {
        arrivals.push_back(PreviewArrival{
            std::move(saved.preview), saved.destination, saved.assetID, saved.filePath, saved.stackIndex, at,
            std::nullopt, phonePeer_ ? TavrinFilePreview::Edge::Right : TavrinFilePreview::Edge::Left, true});
    }
    savedPreviews_.clear();
    Q_EMIT batches(arrivals);
}

// Where the folder is missing the file cannot be made; the next reception then makes the folder and its
// own partial file.
void TavrinLink::prepareSparePartialFile() {
    const auto folder = incomingFilesFolder();
    if (receivingBatch_ && !incomingFile_ && !sparePartialFile_ && folder) {
        sparePartialFile_ = PartialFile::create(*folder);
    }
}

void TavrinLink::interruptIncomingBatch() {
    sparePartialFile_.reset();
    if (!receivingBatch_) {
        return;
    }
    receivingBatch_ = false;
    nextBatchFileBy_.reset();
    updateTransferActivity();
    incomingRoute_.reset();
    setRemoteFilePreview(std::nullopt);
    publishArrivals(now());
    Q_EMIT receptionEvent(FileReception::interrupted());
}

bool TavrinLink::endTransfers() {
    failOutgoingFile(FileTransferError::Disconnected);
    if (incomingSave_) {
        incomingSave_->cancel();
        incomingSave_.reset();
    }
    const bool receptionOpen = incomingFile_ || receivingBatch_;
    sparePartialFile_.reset();
    receivingBatch_ = false;
    nextBatchFileBy_.reset();
    sendingBatch_ = false;
    sentPartialBatch_ = false;
    outgoingReservation_.reset();
    // Releasing the record deletes its partial file, unless a store still holds it (and then drops it).
    incomingFile_.reset();
    incomingRoute_.reset();
    publishArrivals(now());
    updateTransferActivity();
    return receptionOpen;
}

} // namespace tavrin::link
