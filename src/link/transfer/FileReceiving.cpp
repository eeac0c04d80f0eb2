// Receiving files: the header and chunks the link's receive loop hands over, the finished file stored by
// role (the desktop's Downloads folder, the phone's photo or file library), the answer to the sender, and
// the events and arrivals the interface shows.

#include "link/transfer/FileReceiving.h"

#include "link/protocol/FileMessage.h"
#include "link/transfer/FileHeader.h"
#include "link/transfer/IncomingFile.h"
#include "platform/runtime/MainThread.h"

#include <algorithm>
#include <bit>
#include <system_error>

namespace tavrin::link {
namespace {

// How long an open batch waits for the header of its next file.
constexpr double kNextBatchFileWait = 30.0;
// The earliest an answered item lands: soon after the answer, and a little after its release.
constexpr double kLandingAfterAnswer = 0.12;
constexpr double kLandingAfterRelease = 0.2;

// Filled from the last byte to the first, so the sign and exponent lead: 1.0 becomes 3F F0
// followed by six zero bytes.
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

// The host is held by reference and the store by plain pointer, so both must outlive this object.
// Without a store, a finished file on the phone is answered as interrupted.
FileReceiving::FileReceiving(FileReceivingHost& host, Role role, bool phonePeer,
                             std::optional<QString> folder, IncomingFileStore* store)
    : host_(host), role_(role), phonePeer_(phonePeer), folder_(std::move(folder)), store_(store) {}

FileReceiving::~FileReceiving() {
    // Comes first, so that coroutines and guarded callbacks still waiting find the lifetime over
    // and leave this object's members alone.
    lifetime_.renew();
    if (incomingFile_) {
        incomingFile_->abandon(); // a finishing under way places nothing
    }
    if (incomingSave_) {
        incomingSave_->cancel();
    }
}

// Made on first use and then shared by successive incoming files and the preparation of spare
// partial files, so their disk work goes through one queue.
std::shared_ptr<SerialExecutor> FileReceiving::fileWorker() {
    if (!fileWritingWorker_) {
        fileWritingWorker_ = std::make_shared<SerialExecutor>("incoming-file");
    }
    return fileWritingWorker_;
}

void FileReceiving::removeStalePartialFiles() const {
    if (folder_) {
        IncomingFile::removeStalePartialFiles(*folder_);
    }
}

bool FileReceiving::bytesRemain() const {
    return incomingFile_ && incomingFile_->remaining() > 0;
}

// Opens the reception of one file. The result tells the caller whether the connection it passed is
// still the current one; false means it must stop reading from it.
bool FileReceiving::takeHeader(const QByteArray& json, const ConnectionPtr& connection) {
    const auto header = decodeFileHeader(json);
    // An empty file is allowed with macFileTransfer or in a share session; elsewhere a size of 0
    // ends the connection, as a negative size does on any link.
    const std::int64_t minimumSize = host_.capabilities().macFileTransfer || host_.inShareSession() ? 0 : 1;
    if (!header || header->size < minimumSize) {
        host_.disconnect();
        return false;
    }
    // Remembered before receivingBatch_ is set below, because the destination is picked just for
    // the first file of a batch.
    const bool batchWasOpen = receivingBatch_;
    nextBatchFileBy_.reset();
    incomingFile_ = std::make_shared<IncomingFile>(*header, role_, folder_, folder_.value_or(QString()),
                                                   fileWorker(), sparePartialFile_.take());
    receivingBatch_ = true;
    host_.transferActivityChanged();
    const auto preview = host_.previewFor(*incomingFile_);
    if (role_ == Role::Phone && !batchWasOpen && !host_.hasRoute()) {
        // With preview items their kinds decide for the whole batch; without them the type
        // suggested by this file's name does.
        const bool photos = preview && !preview->items.empty()
                                ? TavrinFilePreview::targetsPhotos(preview->items, std::nullopt)
                                : TavrinFilePreview::photosMediaType(incomingFile_->filename()).has_value();
        host_.routeBatch(photos ? Destination::Photos : Destination::Files);
    }
    host_.receptionEvent(FileReception::started(preview ? preview->releasedAt : std::nullopt));
    // The host calls above can change the connection, so it is compared again before a finishing
    // is started for it.
    if (connection != host_.connection()) {
        return false;
    }
    // No chunk will follow the header of an empty file, so its finishing must start here and not
    // in takeChunk.
    if (incomingFile_->remaining() == 0) {
        detach(finishReceiving(connection, incomingFile_));
    }
    return connection == host_.connection();
}

// Sizes the next read. A file of 150000 bytes is read as 65536, 65536 and 18928 bytes; the flag is
// true for the first two and false for the last. Nothing is returned without an open file or once
// its bytes are all taken.
std::optional<FileReceiving::ChunkRead> FileReceiving::nextChunk() const {
    if (!incomingFile_ || incomingFile_->remaining() <= 0) {
        return std::nullopt;
    }
    const std::int64_t remaining = incomingFile_->remaining();
    const auto count = static_cast<qsizetype>(std::min(remaining, kFileChunkBytes));
    // The last chunk comes alone: after it the sender waits for the answer.
    return ChunkRead{count, remaining > count};
}

void FileReceiving::takeChunk(const QByteArray& bytes, const ChunkRead& read, const ConnectionPtr& connection,
                              std::function<void(const ConnectionPtr&)> resume) {
    // This copy keeps the record usable to the end of the method, even if incomingFile_ is cleared
    // by an answer or a disconnect in between.
    const std::shared_ptr<IncomingFile> file = incomingFile_;
    if (file) {
        file->append(bytes, read.count);
        if (file->remaining() == 0) {
            detach(finishReceiving(connection, file));
        }
    }
    if (connection != host_.connection()) {
        return;
    }
    // Calling resume is what lets the next read begin, so withholding it slows the sender down.
    // Without a file there are no writes to wait for.
    if (!file || file->hasRoomToWrite()) {
        resume(connection);
        return;
    }
    // The disk is behind: the peer is held back until the writes catch up.
    const std::weak_ptr<LinkConnection> weak = connection;
    // The weak pointer keeps a waiting callback from holding a closed connection open, and the
    // guard drops the call once this object is gone. The connection is compared again because a
    // new one may have taken its place.
    file->whenRoomToWrite(lifetime_.guard([this, weak, resume = std::move(resume)] {
        const ConnectionPtr still = weak.lock();
        if (still && still == host_.connection()) {
            resume(still);
        }
    }));
}

// Runs once the last byte has been taken. The desktop role publishes the file and answers at once;
// the phone closes the partial file and hands its path to storeOnPhone, which answers later.
Task<> FileReceiving::finishReceiving(std::weak_ptr<LinkConnection> connection,
                                      std::shared_ptr<IncomingFile> file) {
    const auto watch = lifetime_.watch();
    // To be asked after each wait. The lifetime is tested first, since host_ and incomingFile_ may
    // not be touched once this object is gone; the file is compared too, as another reception may
    // have begun on the same connection.
    const auto stillCurrent = [&]() -> ConnectionPtr {
        const ConnectionPtr current = connection.lock();
        return watch.alive() && current && current == host_.connection() && incomingFile_ == file ? current
                                                                                                  : nullptr;
    };
    if (role_ == Role::Mac) {
        auto publishing = file->finishAndPublish();
        const FileReception published = co_await std::move(publishing);
        if (const ConnectionPtr current = stillCurrent()) {
            acknowledge(published, current);
        }
        co_return; // else the reception ended meanwhile; releasing the record deletes its partial file
    }
    auto finishing = file->finishWriting();
    const std::optional<QString> path = co_await std::move(finishing);
    const ConnectionPtr current = stillCurrent();
    if (!current) {
        co_return; // the reception ended meanwhile; releasing the record deletes its partial file
    }
    if (!path) {
        acknowledge(FileReception::interrupted(file->storageFailure()), current);
        co_return;
    }
    // The source stays in a member so that linkDisconnected and the destructor can cancel the
    // save; the task itself holds just the token.
    incomingSave_ = std::make_unique<CancellationSource>();
    detach(storeOnPhone(current, file, *path, incomingSave_->token()));
}

// Stores a finished file in the photo library or the file library and sends the answer. Store
// failures become a reception, so the sender hears of them; a cancelled save or an ended reception
// leaves without an answer.
Task<> FileReceiving::storeOnPhone(std::weak_ptr<LinkConnection> connection,
                                   std::shared_ptr<IncomingFile> file, QString path,
                                   CancellationToken token) {
    const auto watch = lifetime_.watch();
    // The extra test of host_.connection() is needed because an expired connection and a missing
    // current one are both null and would compare equal.
    const auto stillCurrent = [&] {
        return watch.alive() && !token.isCancelled() && connection.lock() == host_.connection() &&
               host_.connection() && incomingFile_ == file;
    };
    // Store and name are copied into the coroutine, so publishToLibrary does not reach through
    // this object after a wait.
    IncomingFileStore* store = store_;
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
                // Passed on to the outer handler, which ends the task silently; turned into a
                // reception it would be answered like a failure.
                throw;
            } catch (const std::system_error& failure) {
                co_return FileReception::interrupted(storageFailureFrom(failure.code().value()));
            } catch (const LibraryInUse&) {
                co_return FileReception::interrupted(StorageFailure::LibraryInUse);
            } catch (const std::exception&) {
                co_return FileReception::interrupted();
            }
        };
        try {
            // Both conditions are needed for the photo library. Otherwise the file goes straight
            // to the file library, whatever its type.
            if (!host_.receivesTrustedFilesOnly() && host_.hasInteractivePhotoAccess()) {
                std::optional<QString> assetID;
                // The import has three outcomes: an asset identifier means saved as a photo or
                // movie, a refusal is weighed below, and neither of the two sends the file to the
                // file library.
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
                // Needed before the host is asked about photo access again, as this object may
                // have gone during the import.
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
                    // A refused movie becomes a file even with access in place. A refused photo
                    // does so just when access is gone; with access it is reported as failed and
                    // no file copy is made.
                    if (!host_.hasInteractivePhotoAccess() || isMovie) {
                        auto publishing = publishToLibrary();
                        reception = co_await std::move(publishing);
                        // Set on this path alone, which is how the end of the method tells a
                        // fallback from a file that was meant for the file library.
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
    // Dropped before the answer, so a disconnect set off by it finds no save left to cancel.
    incomingSave_.reset();
    acknowledge(*reception, connection.lock());
    // The lifetime is tested once more because acknowledge calls out to the host. A fallback is
    // reported just when the file library did keep the file.
    if (fallbackPermissionDenied && reception->kind == FileReception::Kind::Saved && watch.alive()) {
        host_.photoFallback(reception->name, *fallbackPermissionDenied);
    }
}

// Closes the reception of one file: answers the sender, updates the batch state, then builds the
// card the file lands from. Must run while the connection is current, which the callers check just
// before.
void FileReceiving::acknowledge(const FileReception& reception, const ConnectionPtr& connection) {
    // Moving the record out leaves no file open, so the header of the next one can be accepted,
    // while the local pointer keeps it alive for the card below.
    const std::shared_ptr<IncomingFile> file = std::move(incomingFile_);
    host_.transferActivityChanged();
    // One failed file ends the whole batch: spare file, deadline, route and remote preview are
    // dropped. Files saved earlier in the batch still land, at once.
    if (reception.kind != FileReception::Kind::Saved) {
        sparePartialFile_.drop();
        receivingBatch_ = false;
        nextBatchFileBy_.reset();
        host_.transferActivityChanged();
        host_.send(QByteArray(1, static_cast<char>(FileMessage::FileSaveFailed)), connection);
        host_.forgetRoute();
        host_.clearRemotePreview();
        publishArrivals(host_.now());
        host_.receptionEvent(reception);
        return;
    }
    const double time = host_.now();
    const bool final = !file || file->isFinal();
    receivingBatch_ = !final;
    // A file saved at 100.0 that is not the last keeps the batch open until 130.0; the last one
    // clears the deadline.
    nextBatchFileBy_ = final ? std::nullopt : std::optional<double>(time + kNextBatchFileWait);
    host_.transferActivityChanged();

    const auto preview = file ? host_.previewFor(*file) : std::nullopt;

    // A phone with a batch-capable peer answers and lands every file; others only the final one.
    const bool batchAnswer = role_ == Role::Phone && host_.capabilities().batches;
    const bool timed = (final || batchAnswer) && host_.capabilities().filePreview;
    std::optional<double> confirmation;
    QByteArray answer(1, static_cast<char>(FileMessage::FileSaved));
    // With filePreview the answer is nine bytes, the type and a time, where 0.0 stands for no
    // landing time. Without it the type byte goes alone.
    if (host_.capabilities().filePreview) {
        if (timed) {
            const double releasedAt = preview && preview->releasedAt ? *preview->releasedAt : time;
            // The later of two moments wins. Answered at 10.0 and released at 9.95, the item lands
            // at 10.15; released at 9.0, it lands at 10.12. Without a release time the answer time
            // takes its place, giving 10.2.
            confirmation = std::max(time + kLandingAfterAnswer, releasedAt + kLandingAfterRelease);
        }
        // Just the bytes sent use the peer's clock; the event and the arrivals below keep the
        // local time.
        answer += bigEndianDouble(confirmation ? host_.toPeerTime(*confirmation) : 0.0);
    }
    host_.send(answer, connection);
    if (final) {
        sparePartialFile_.drop();
    } else {
        // After the answer is on its way, while the sender opens its next file.
        prepareSparePartialFile();
    }
    host_.receptionEvent(
        FileReception::saved(reception.name, reception.destination, reception.assetID, confirmation, final));

    // The item's place in the peer's stack, and the card it lands from.
    const std::vector<TavrinFilePreview::Item> noItems;
    const auto& items = preview ? preview->items : noItems;
    const auto match = std::find_if(items.begin(), items.end(), [&](const TavrinFilePreview::Item& item) {
        return file && file->itemID() == item.id;
    });
    const std::optional<TavrinFilePreview::Item> item =
        match != items.end() ? std::optional<TavrinFilePreview::Item>(*match) : std::nullopt;
    // An item the peer did not announce goes behind the cards still waiting: with two unpublished
    // cards it gets index 2.
    const int stackIndex =
        item ? static_cast<int>(match - items.begin()) : static_cast<int>(savedPreviews_.size());
    TavrinFilePreview card = preview ? *preview : defaultCard(time);
    // Such an item gets a card of its own with the shared pose and release time. The preview's
    // picture is lent to the card at index 0 alone, so a later one does not show the wrong image.
    // A lone file outside these cases keeps the preview's card whole.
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
        // The file pointer is not tested here because an item is matched above just when there is
        // a file.
        if (!card.image && item && file->previewID()) {
            // The picture may still come: the landing waits for it.
            host_.expectLandingImage(item->id, *file->previewID());
        }
    }
    savedPreviews_.push_back(SavedPreview{card, reception.destination, reception.assetID,
                                          file ? file->savedPath() : std::nullopt, stackIndex});
    // Otherwise the card stays in savedPreviews_ until the final file, an interruption or a
    // disconnect publishes it.
    if (final || batchAnswer) {
        // A timed answer has filled confirmation above, so reading it is valid here.
        publishArrivals(timed ? *confirmation : time);
        if (final) {
            host_.forgetRoute();
            host_.clearRemotePreview();
        } else if (preview) {
            // The saved item leaves the peer's stack; a stack left empty is no longer drawn.
            TavrinFilePreview rest = *preview;
            if (item) {
                std::erase_if(rest.items,
                              [&](const TavrinFilePreview::Item& each) { return each.id == item->id; });
            }
            host_.showRemainingStack(std::move(rest));
        }
    }
}

// Hands the waiting cards to the host as one group with a common landing time.
void FileReceiving::publishArrivals(double at) {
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
    // Emptied before the host is told, so a call that comes back here from arrived does not
    // publish the same cards twice.
    savedPreviews_.clear();
    host_.arrived(arrivals);
}

// Where the folder is missing the file cannot be made, and where it goes away after, the spare is no longer
// at its path; the next reception then makes the folder and its own partial file.
void FileReceiving::prepareSparePartialFile() {
    // A spare is made just while another file of the batch is expected; a single file has no use
    // for one.
    if (receivingBatch_ && folder_) {
        sparePartialFile_.prepare(*fileWorker(), *folder_);
    }
}

// Ends a batch between two files. An open file is left alone, which fits acceptsFrame refusing
// BatchInterrupted while one is open. Without a batch nothing is reported; with one, the files
// already saved still land.
void FileReceiving::interruptBatch() {
    sparePartialFile_.drop();
    if (!receivingBatch_) {
        return;
    }
    receivingBatch_ = false;
    nextBatchFileBy_.reset();
    host_.transferActivityChanged();
    host_.forgetRoute();
    host_.clearRemotePreview();
    publishArrivals(host_.now());
    host_.receptionEvent(FileReception::interrupted());
}

// Clears the reception when the link goes down, and can be called with nothing open. No event is
// sent from here: the result tells the caller whether a file or batch was cut off.
bool FileReceiving::linkDisconnected() {
    if (incomingSave_) {
        incomingSave_->cancel();
        incomingSave_.reset();
    }
    // Read before the resets below, which would make it false in each case.
    const bool receptionOpen = incomingFile_ || receivingBatch_;
    sparePartialFile_.drop();
    receivingBatch_ = false;
    nextBatchFileBy_.reset();
    // Releasing the record deletes its partial file, unless a store still holds it (and then drops it); a
    // finishing under way places nothing.
    if (incomingFile_) {
        incomingFile_->abandon();
    }
    incomingFile_.reset();
    host_.forgetRoute();
    publishArrivals(host_.now());
    return receptionOpen;
}

} // namespace tavrin::link
