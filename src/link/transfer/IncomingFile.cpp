/*
 * Receives one file into a locked, hidden partial file and moves it to its final name once every
 * announced byte is written. The constructor passes the partial file's descriptor to a
 * PartialFileWriter, and append() counts down remaining_ while feeding that writer. Either
 * finishWriting() followed by publish(), or finishAndPublish() alone, then ends the reception;
 * both place the file through placing() and placed(). While temporaryPath_ is set the destructor
 * deletes that file, so didPublish() clears it.
 */
#include "link/transfer/IncomingFile.h"

#include "link/protocol/FileMessage.h"
#include "link/transfer/SafeFileName.h"
#include "link/transfer/TavrinFilePublication.h"
#include "platform/runtime/Descriptors.h"
#include "platform/runtime/MainThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tavrin::link {
namespace {

constexpr qsizetype kMaxSafeNameBytes = 230;
// removeStalePartialFiles() spells this prefix and suffix out again in its pattern, so they must
// change together.
constexpr auto kPartialPrefix = QLatin1String(".tavrin-vask-");
constexpr auto kPartialSuffix = QLatin1String(".part");

// The failure an errno of the file work stands for; 0 is none (nothing of this device's failed).
std::optional<StorageFailure> failureOf(int error) {
    return error != 0 ? std::optional<StorageFailure>(storageFailureFrom(error)) : std::nullopt;
}

// The file made and locked, or why not.
struct LockedFile {
    int fd = -1;
    bool tryAnotherName = false;
};

// Makes the file and locks it. A link clearing stale files may open it between the two and delete it
// under its own lock; the name must still be the locked file's, else another name is tried.
LockedFile createLocked(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        // O_EXCL gives EEXIST for a name already taken, even by a link. Other errors would meet
        // the next name too, so they end the attempts.
        return {-1, errno == EEXIST};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !pathNamesDescriptor(name, fd)) {
        ::close(fd);
        return {-1, true};
    }
    return {fd, false};
}

QString newPartialPath(const QString& folder) {
    return folder + u'/' + kPartialPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces) + kPartialSuffix;
}

} // namespace

std::unique_ptr<PartialFile> PartialFile::create(const QString& folder) {
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString path = newPartialPath(folder);
        const LockedFile locked = createLocked(path);
        if (locked.fd < 0) {
            if (locked.tryAnotherName) {
                continue;
            }
            return nullptr;
        }
        const int fd = locked.fd;
        // A flock() lock belongs to the open file description, which both descriptors share. The
        // writer can therefore close fd, and the lock lasts until this duplicate is closed as
        // well.
        const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (lock < 0) {
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
            return nullptr;
        }
        // From here the object owns the path and both descriptors, so an early return closes them
        // and deletes the file.
        std::unique_ptr<PartialFile> made(new PartialFile(folder, path, fd, lock));
        // The umask may only take bits away; the mode must be exactly owner read and write.
        if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
            return nullptr;
        }
        return made;
    }
    return nullptr;
}

bool PartialFile::isAtItsPath() const {
    // Checked through lock_, because fd_ is -1 once the descriptor was taken.
    return pathNamesDescriptor(QFile::encodeName(path_), lock_);
}

PartialFile::~PartialFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(QFile::encodeName(path_).constData());
    }
    // Last, so the file is never unlocked while it is still ours.
    ::close(lock_);
}

IncomingFile::IncomingFile(const FileHeader& header, Role role, std::optional<QString> directory,
                           const QString& partialFolder, std::shared_ptr<SerialExecutor> worker,
                           std::unique_ptr<PartialFile> spare)
    : filename_(safeFilename(header.name, fallbackName(role))), worker_(std::move(worker)),
      remaining_(header.size), previewID_(header.previewID), itemID_(header.itemID),
      isFinal_(header.isFinal()) {
    // With no directory there is no writer: append() only counts, and both endings report an
    // interruption without a storage failure.
    if (!directory) {
        return;
    }
    // Cleared first, so an errno left by earlier work is not reported as the cause of this
    // failure.
    errno = 0;
    if (!(QFileInfo(*directory).isDir() || QDir().mkpath(*directory))) {
        storageFailure_ = storageFailureFrom(errno);
        return;
    }
    directory_ = std::move(directory);
    if (!spare || spare->folder() != partialFolder || !spare->isAtItsPath()) {
        errno = 0;
        spare = PartialFile::create(partialFolder);
        if (!spare) {
            storageFailure_ = storageFailureFrom(errno);
        }
    }
    // A file of exactly kFileChunkBytes is still written at once; one byte more sends the writes
    // to the worker. A null partial file leaves writer_ null.
    openPartialFile(std::move(spare), header.size > kFileChunkBytes ? PartialFileWriter::Writes::OnWorker
                                                                     : PartialFileWriter::Writes::AtOnce);
}

IncomingFile::~IncomingFile() {
    // The writer goes before the name is unlinked. partial_, being a member, goes after this body,
    // so the lock outlasts the name.
    writer_.reset();
    if (temporaryPath_) {
        ::unlink(QFile::encodeName(*temporaryPath_).constData());
    }
}

QString IncomingFile::safeFilename(const QString& name, const QString& fallback) {
    // A peer's name: format characters split it too, so no direction override makes it read as another.
    return safeFileName(name, fallback, {std::numeric_limits<qsizetype>::max(), kMaxSafeNameBytes, true});
}

QString IncomingFile::fallbackName(Role role) {
    return role == Role::Mac ? QStringLiteral("Photo") : QStringLiteral("File");
}

int IncomingFile::removeStalePartialFiles(const QString& folder) {
    // Matches only what newPartialPath() makes: a UUID without braces is 8-4-4-4-12 hex digits. A
    // name such as ".tavrin-vask-notes.part" does not match and is kept.
    static const QRegularExpression partialName(
        QStringLiteral("^\\.tavrin-vask-[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}\\.part$"));
    // The names begin with a dot, so they are listed only with Hidden; System adds broken links
    // and FIFOs.
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int removed = 0;
    for (const QString& name : names) {
        if (!partialName.match(name).hasMatch()) {
            continue;
        }
        const QByteArray path = QFile::encodeName(folder + u'/' + name);
        // O_NONBLOCK keeps a FIFO of this name from hanging the open, and O_NOFOLLOW turns a link
        // into ELOOP, so the link itself is deleted and not its target.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // Ours are regular files; anything else under such a name is no reception's.
            if (errno == ELOOP && ::unlink(path.constData()) == 0) {
                ++removed;
            }
            continue;
        }
        // A live reception holds the lock; the file is deleted under ours, so its maker sees it gone.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

void IncomingFile::openPartialFile(std::unique_ptr<PartialFile> partial, PartialFileWriter::Writes writes) {
    if (!partial) {
        return;
    }
    // After takeDescriptor() the PartialFile no longer deletes the file; temporaryPath_ passes
    // that duty to ~IncomingFile().
    temporaryPath_ = partial->path();
    writer_ = std::make_unique<PartialFileWriter>(partial->takeDescriptor(), worker_, writes);
    partial_ = std::move(partial);
}

void IncomingFile::append(const QByteArray& bytes, qsizetype length) {
    // Not clamped at zero: 100000 announced bytes arriving as 65536 and 34464 leave 0, while one
    // byte more leaves -1. Both endings need exactly 0, so too many bytes fail like too few.
    remaining_ -= length;
    if (writer_) {
        writer_->write(bytes, length);
    }
}

bool IncomingFile::hasRoomToWrite() const {
    return !writer_ || writer_->hasRoom();
}

void IncomingFile::whenRoomToWrite(std::function<void()> resume) {
    if (writer_) {
        writer_->whenRoom(std::move(resume));
    } else {
        postToMain(std::move(resume));
    }
}

Task<std::optional<QString>> IncomingFile::finishWriting() {
    // storageFailure_ is left alone here, so a cause recorded by the constructor can still be
    // read.
    if (remaining_ != 0 || !writer_) {
        co_return std::nullopt;
    }
    auto finishing = writer_->finish();
    const bool finished = co_await std::move(finishing);
    if (!finished) {
        storageFailure_ = failureOf(writer_->failure());
        co_return std::nullopt;
    }
    written_ = true;
    // A copy: co_return would move from a member.
    std::optional<QString> path = temporaryPath_;
    co_return path;
}

FileReception IncomingFile::didPublish(const QString& path) {
    // Cleared so the destructor does not unlink the path; resetting partial_ then releases the
    // lock. The reported name is taken from the path, as a numbered one may differ from filename_.
    temporaryPath_.reset();
    partial_.reset();
    savedPath_ = path;
    return FileReception::saved(QFileInfo(path).fileName(), Destination::Files, std::nullopt, std::nullopt,
                                true);
}

std::function<PartialFileWriter::Finished()> IncomingFile::placing() const {
    using Finished = PartialFileWriter::Finished;
    // Captures copies, so the work on the worker touches no member of this record. Both optionals
    // are dereferenced unchecked: callers must test them first.
    return [source = *temporaryPath_, name = filename_, folder = *directory_]() -> Finished {
        try {
            return Finished(TavrinFilePublication::publish(source, name, folder));
        } catch (const std::system_error& failure) {
            // A code of 0 becomes EIO, because failureOf() reads 0 as no failure of this device.
            return Finished(failure.code().value() != 0 ? failure.code().value() : EIO);
        } catch (const std::exception&) {
            return Finished(EIO);
        }
    };
}

FileReception IncomingFile::placed(const PartialFileWriter::Finished& finished) {
    if (const auto* path = std::get_if<QString>(&finished)) {
        return didPublish(*path);
    }
    return FileReception::interrupted(failureOf(std::get<int>(finished)));
}

Task<FileReception> IncomingFile::publish() {
    // Needs a successful finishWriting() first. After a publication temporaryPath_ is empty, so a
    // second call is interrupted.
    if (!temporaryPath_ || !directory_ || !written_) {
        co_return FileReception::interrupted(storageFailure_);
    }
    auto place = placing();
    PartialFileWriter::Finished finished;
    if (worker_) {
        auto onWorker = runOn(*worker_, std::move(place));
        finished = co_await onWorker;
    } else {
        finished = place();
    }
    co_return placed(finished);
}

void IncomingFile::abandon() {
    if (writer_) {
        writer_->abandon();
    }
}

Task<FileReception> IncomingFile::finishAndPublish() {
    // With bytes outstanding the result names no storage failure, even if the constructor recorded
    // one.
    if (remaining_ != 0) {
        co_return FileReception::interrupted();
    }
    if (!writer_ || !temporaryPath_ || !directory_) {
        co_return FileReception::interrupted(storageFailure_);
    }
    auto finishing = writer_->finishThen(placing());
    const PartialFileWriter::Finished finished = co_await std::move(finishing);
    // A path is held only when both the writing and the placing succeeded. On failure the cause
    // travels in the returned reception; storageFailure_ is not updated.
    written_ = std::holds_alternative<QString>(finished);
    co_return placed(finished);
}

} // namespace tavrin::link
