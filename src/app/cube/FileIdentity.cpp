/*
 * Identifies a file by what statx reports for its path and condenses that into a 53-bit number
 * through SHA-256.
 */
#include "FileIdentity.h"

#include "platform/crypto/Hash.h"

#include <QByteArray>
#include <QFile>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tavrin::app {

std::optional<FileIdentity> FileIdentity::of(const QString& path) {
    struct statx info {};
    const QByteArray encoded = QFile::encodeName(path);
    // With flags 0 a symbolic link is followed, so the identity is the target's. A result without
    // an inode counts as a failure.
    if (::statx(AT_FDCWD, encoded.constData(), 0, STATX_INO | STATX_BTIME | STATX_CTIME, &info) != 0 ||
        (info.stx_mask & STATX_INO) == 0) {
        return std::nullopt;
    }
    FileIdentity identity;
    identity.device = ::makedev(info.stx_dev_major, info.stx_dev_minor);
    identity.inode = info.stx_ino;
    const auto& time = (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_ctime;
    identity.seconds = time.tv_sec;
    identity.nanoseconds = time.tv_nsec;
    return identity;
}

std::uint64_t FileIdentity::number() const {
    // A digest rather than a bit packing: the four fields hold far more than 53 bits.
    QByteArray fields(28, '\0');
    // Copying field by field into 28 bytes (8 + 8 + 8 + 4) keeps the struct's padding out of the
    // digest.
    std::memcpy(fields.data(), &device, 8);
    std::memcpy(fields.data() + 8, &inode, 8);
    std::memcpy(fields.data() + 16, &seconds, 8);
    std::memcpy(fields.data() + 24, &nanoseconds, 4);
    const QByteArray digest = crypto::sha256(fields);
    std::uint64_t value = 0;
    std::memcpy(&value, digest.constData(), 8);
    // Keeps the low 53 bits, at most 9007199254740991, which a double holds exactly.
    return value & ((std::uint64_t{1} << 53) - 1);
}

} // namespace tavrin::app
