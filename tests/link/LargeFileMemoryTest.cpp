// A 2 GiB file between two links over real loopback TLS: the receiver streams it to disk, so the
// process's resident memory grows by far less than the file. Both links live in this process, so the
// bound holds for the receiver and the sender together.
//
// Its own program, so that AddressSanitizer's quarantine of freed blocks can be kept small here: with
// the default (256 MiB) the blocks a long stream frees would stay resident and be counted as growth,
// although nothing of the data path holds them.

#include "support/LoopbackLinks.h"
#include "support/SendOutcome.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

// g++ marks an AddressSanitizer build with __SANITIZE_ADDRESS__, clang 14 only through __has_feature;
// looking for the first alone left clang's quarantine at its default, which then counted as growth.
#if defined(__SANITIZE_ADDRESS__)
#define TAVRIN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRIN_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(TAVRIN_ADDRESS_SANITIZER)
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=4";
}
#endif

namespace tavrin::link::test {
namespace {

using tavrin::test::runEventLoopUntil;

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kFileSize = 2048 * kMiB;
constexpr qint64 kGrowthLimit = 64 * kMiB;

// A "Vm..." line of /proc/self/status in bytes.
std::optional<qint64> statusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            bool ok = false;
            const qint64 kib = line.mid(prefix.size()).trimmed().split(' ').front().toLongLong(&ok);
            return ok ? std::optional<qint64>(kib * 1024) : std::nullopt;
        }
    }
    return std::nullopt;
}

// Starts the peak (VmHWM) again from the current resident size.
bool resetPeakResidentSize() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// A file of `size` zero bytes that takes no disk space.
bool makeSparseFile(const QString& path, qint64 size) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool sized = ::ftruncate(fd, size) == 0;
    return ::close(fd) == 0 && sized;
}

class LargeFile : public LoopbackLinks {
protected:
    SendOutcome send(TavrinLink& from, const QString& path, double timeoutSeconds) {
        FileSend request;
        request.path = path;
        request.name = QFileInfo(path).fileName();
        SendOutcome outcome;
        auto task = runSend(from, request, {}, outcome);
        EXPECT_TRUE(runEventLoopUntil([&] { return outcome.finished; }, timeoutSeconds));
        return outcome;
    }

    tavrin::test::TestFolder sources;
};

TEST_F(LargeFile, ReceivingTwoGibibytesKeepsResidentMemoryGrowthUnder64MiB) {
    auto phoneLink = phone.makeLink(Role::Phone);
    auto deskLink = desk.makeLink(Role::Mac);
    phoneLink->setActive(true);
    deskLink->setActive(true);
    ASSERT_TRUE(bothConnected(*phoneLink, *deskLink));

    // A first file of a few chunks, so buffers that live as long as the connection already exist.
    const QString warmUp = sources.file(QStringLiteral("warm-up.bin"));
    ASSERT_TRUE(makeSparseFile(warmUp, 4 * kMiB));
    ASSERT_EQ(send(*phoneLink, warmUp, 30).error, std::nullopt);

    const QString large = sources.file(QStringLiteral("large.bin"));
    ASSERT_TRUE(makeSparseFile(large, kFileSize));
    const auto before = statusBytes("VmRSS");
    ASSERT_TRUE(before);
    ASSERT_TRUE(resetPeakResidentSize());

    const SendOutcome outcome = send(*phoneLink, large, 600);
    const auto peak = statusBytes("VmHWM");
    const QString received = desk.downloadsFolder() + QStringLiteral("/large.bin");
    const qint64 receivedSize = QFileInfo(received).size();
    QFile::remove(received);
    QFile::remove(large);

    EXPECT_EQ(outcome.error, std::nullopt);
    EXPECT_EQ(receivedSize, kFileSize);
    ASSERT_TRUE(peak);
    EXPECT_LT(*peak - *before, kGrowthLimit) << "grew from " << *before / kMiB << " MiB to a peak of "
                                             << *peak / kMiB << " MiB";
}

} // namespace
} // namespace tavrin::link::test
