#include "PhotoResourceWriter.h"

#include "link/transfer/FileTransferError.h"
#include "platform/runtime/MainThread.h"

#include <QFile>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

namespace tavrin::photos {
namespace {

using link::FileTransferError;
using link::FileTransferFailure;

std::exception_ptr readFailed() {
    return std::make_exception_ptr(FileTransferFailure(FileTransferError::ReadFailed));
}

// The file being written. Used only on the disk executor.
class StagedFile {
public:
    bool create(const QString& path) {
        file_.emplace(path);
        return file_->open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    void append(const QByteArray& piece) {
        if (file_ && written_ && file_->write(piece) != piece.size()) {
            written_ = false;
        }
    }
    bool written() const { return written_; }
    // Whether every piece reached the file. Closing again changes nothing.
    bool close() {
        if (file_) {
            written_ = written_ && file_->flush();
            file_->close();
            written_ = written_ && file_->error() == QFileDevice::NoError;
            file_.reset();
        }
        return written_;
    }

private:
    std::optional<QFile> file_;
    bool written_ = true;
};

// The outcome of one data request, settled once by whichever comes first: the library's completion, a
// failed write or the cancellation. Main thread only.
struct Reading {
    std::optional<std::exception_ptr> outcome; // a null pointer for success
    std::coroutine_handle<> waiter;
    photostore::RequestId request = 0;

    // False when the outcome was settled already. The waiter resumes on a later turn, never inside the
    // library's handler or a cancellation.
    bool settle(std::exception_ptr error) {
        if (outcome) {
            return false;
        }
        outcome = std::move(error);
        postToMain([waiter = waiter] { waiter.resume(); });
        return true;
    }
};

// co_await: runs the data request, handing each piece to the disk executor.
class ResourceRead {
public:
    ResourceRead(ResourceReader& library, SerialExecutor& disk, photostore::AssetResource resource,
                 std::shared_ptr<StagedFile> file, CancellationToken token)
        : library_(library), disk_(disk), resource_(std::move(resource)), file_(std::move(file)),
          token_(std::move(token)) {}

    bool await_ready() const { return false; }

    void await_suspend(std::coroutine_handle<> waiter) {
        reading_->waiter = waiter;
        const auto onData = [reading = reading_, file = file_, disk = &disk_,
                             library = &library_](QByteArray piece) {
            if (reading->outcome) {
                return;
            }
            disk->post([reading, file, library, piece = std::move(piece)] {
                file->append(piece);
                const bool written = file->written();
                postToMain([reading, library, written] {
                    if (!written && reading->settle(readFailed())) {
                        library->cancelDataRequest(reading->request);
                    } else if (!reading->outcome) {
                        library->releaseDataPiece(reading->request);
                    }
                });
            });
        };
        const auto onEnd = [reading = reading_, file = file_,
                            disk = &disk_](std::optional<photostore::PhotoError> error) {
            if (error) {
                reading->settle(readFailed());
                return;
            }
            // Every piece is queued on the disk before this, so the file is whole once they are written.
            disk->post([reading, file] {
                const bool written = file->close();
                postToMain([reading, written] { reading->settle(written ? nullptr : readFailed()); });
            });
        };
        reading_->request =
            library_.requestData(resource_, onData, onEnd, PhotoResourceWriter::piecesInFlight);
        registration_ = token_.onCancel([reading = reading_, library = &library_] {
            if (reading->settle(std::make_exception_ptr(CancellationError()))) {
                library->cancelDataRequest(reading->request);
            }
        });
    }

    void await_resume() {
        registration_.reset();
        if (*reading_->outcome) {
            std::rethrow_exception(*reading_->outcome);
        }
    }

private:
    ResourceReader& library_;
    SerialExecutor& disk_;
    photostore::AssetResource resource_;
    std::shared_ptr<StagedFile> file_;
    CancellationToken token_;
    std::shared_ptr<Reading> reading_ = std::make_shared<Reading>();
    CancellationRegistration registration_;
};

} // namespace

Task<> PhotoResourceWriter::write(ResourceReader& library, SerialExecutor& disk,
                                  photostore::AssetResource resource, QString path, CancellationToken token) {
    token.checkCancellation();
    auto file = std::make_shared<StagedFile>();
    auto creating = runOn(disk, [file, path] { return file->create(path); });
    const bool created = co_await creating;
    std::exception_ptr failure;
    if (!created) {
        failure = readFailed();
    } else if (token.isCancelled()) {
        failure = std::make_exception_ptr(CancellationError());
    } else {
        try {
            ResourceRead reading(library, disk, std::move(resource), file, token);
            co_await std::move(reading);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Queued behind every piece still to be written, so the file is left alone once this returns.
    auto closing = runOn(disk, [file] { file->close(); });
    co_await closing;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace tavrin::photos
