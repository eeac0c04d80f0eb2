/*
 * Takes one file from its header to its place in the base folder. The constructor cleans the name
 * and opens a partial file, append fills it, finishWriting closes it and checks the count, and
 * publish moves it. Two fields carry the state: an open descriptor means chunks can still be
 * written, and a set temporary path means the destructor has a file to delete. Failures to create
 * or write show up as a closed descriptor, not as exceptions.
 */
#include "IncomingFile.h"

#include "link/TavrinFilePublication.h"
#include "link/TextClusters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin::link {
namespace {

constexpr qsizetype kMaxSafeNameBytes = 230;
constexpr auto kPartialPrefix = QLatin1String(".tavrin-vask-");
constexpr auto kPartialSuffix = QLatin1String(".part");

// Control and format characters (the latter include bidirectional overrides, which could make a name
// read differently from what it is) split the name like separators. The zero-width joiner is one of
// them, so a joined emoji sequence comes apart into its emoji.
bool isSplitting(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format || c == U'/' || c == U'\\' ||
           c == U':';
}

// Dropping leading dots keeps the received file from being hidden, and names such as "." and ".."
// shrink to nothing and give way to the fallback.
bool isTrimmed(QChar c) {
    return c.isSpace() || c == u'.';
}

bool writeAll(int fd, const char* data, qsizetype size) {
    // write may take fewer bytes than offered, so the loop goes on from where it stopped; an
    // interrupted call is simply repeated.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

IncomingFile::IncomingFile(const FileHeader& header, Role role, std::optional<QString> directory,
                           const QString& partialFolder)
    : filename_(safeFilename(header.name, fallbackName(role))), remaining_(header.size),
      previewID_(header.previewID), itemID_(header.itemID), isFinal_(header.isFinal()) {
    // directory_ stays empty on this path, so finishWriting and publish both report failure later.
    if (!directory || !QDir().mkpath(*directory)) {
        return;
    }
    directory_ = std::move(directory);
    createPartialFile(partialFolder);
}

IncomingFile::~IncomingFile() {
    closeFile();
    // didPublish clears the path, so a published file is not touched here.
    if (temporaryPath_) {
        ::unlink(QFile::encodeName(*temporaryPath_).constData());
    }
}

QString IncomingFile::safeFilename(const QString& name, const QString& fallback) {
    QString joined;
    joined.reserve(name.size());
    // Going by code points keeps surrogate pairs whole and lets format characters beyond 16 bits
    // be recognised.
    for (const char32_t c : name.toUcs4()) {
        if (isSplitting(c)) {
            joined.append(u'_');
        } else {
            joined.append(QString::fromUcs4(&c, 1));
        }
    }
    // Trimming follows the replacement: "../a:b.jpg" becomes ".._a_b.jpg" and then "_a_b.jpg".
    qsizetype start = 0;
    qsizetype end = joined.size();
    while (start < end && isTrimmed(joined.at(start))) {
        ++start;
    }
    while (end > start && isTrimmed(joined.at(end - 1))) {
        --end;
    }
    const QString prefix =
        prefixWithinUtf8Bytes(QStringView(joined).sliced(start, end - start), kMaxSafeNameBytes);
    return prefix.isEmpty() ? fallback : prefix;
}

QString IncomingFile::fallbackName(Role role) {
    return role == Role::Mac ? QStringLiteral("Photo") : QStringLiteral("File");
}

int IncomingFile::removeStalePartialFiles(const QString& folder) {
    // The whole UUID shape has to match, because the folder can be the user's own and a file that
    // merely starts alike must stay. Keep it in step with the name createPartialFile builds. It
    // also matches the partial file of a running transfer, so call this only when none is open in
    // the folder.
    static const QRegularExpression partialName(
        QStringLiteral("^\\.tavrin-vask-[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}\\.part$"));
    // The partial names begin with a dot, so they would not be listed without the Hidden flag.
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int removed = 0;
    for (const QString& name : names) {
        if (partialName.match(name).hasMatch() &&
            ::unlink(QFile::encodeName(folder + u'/' + name).constData()) == 0) {
            ++removed;
        }
    }
    return removed;
}

void IncomingFile::createPartialFile(const QString& folder) {
    const QString path =
        folder + u'/' + kPartialPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces) + kPartialSuffix;
    // O_EXCL refuses a path that exists already, so the file this object later deletes is one it
    // created itself.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return;
    }
    // Set before the mode is changed, so that the destructor removes the file even if that step
    // fails.
    temporaryPath_ = path;
    // The umask may only take bits away; the mode must be exactly owner read and write.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

void IncomingFile::closeFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void IncomingFile::append(const QByteArray& bytes) {
    // Counted even when nothing can be written. Too many bytes make it negative: 10 announced and
    // two chunks of 6 leave -2, which finishWriting refuses just like a shortfall.
    remaining_ -= bytes.size();
    if (fd_ >= 0 && !writeAll(fd_, bytes.constData(), bytes.size())) {
        closeFile();
    }
}

std::optional<QString> IncomingFile::finishWriting() {
    if (remaining_ != 0 || fd_ < 0) {
        return std::nullopt;
    }
    // The descriptor is forgotten before closing, so the destructor can't close the same number
    // again. A failing close counts as a failed write, since it may report an earlier one.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        return std::nullopt;
    }
    return temporaryPath_;
}

FileReception IncomingFile::didPublish(const QString& path) {
    // Gives up ownership of the partial file; from here on the destructor deletes nothing.
    temporaryPath_.reset();
    savedPath_ = path;
    return FileReception::saved(QFileInfo(path).fileName(), Destination::Files, std::nullopt, std::nullopt,
                                true);
}

// Call this only after finishWriting has returned a path: a write error closes the descriptor too,
// so the check here doesn't prove the file complete.
FileReception IncomingFile::publish() {
    if (!temporaryPath_ || !directory_ || fd_ >= 0) {
        return FileReception::interrupted();
    }
    try {
        // didPublish runs only if the move succeeded. After an exception the temporary path is
        // still set, and the destructor clears the partial file away.
        return didPublish(TavrinFilePublication::publish(*temporaryPath_, filename_, *directory_));
    } catch (const std::exception&) {
        return FileReception::interrupted();
    }
}

} // namespace tavrin::link
