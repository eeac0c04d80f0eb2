// File transfers between two links over loopback TLS, against OpenSSL's own TLS stream, a floor that does a
// reception's file work behind one raw TLS exchange per file, and the network layer's own stream and
// exchange, all measured in this one run. Prints MB/s and files per second of each, the medians of the
// per-round ratios, and the receiver's CPU per GiB.
//
// Each device has its own network and I/O thread, as two devices would; the baselines use the same two.

#include "CpuTime.h"
#include "LinkBench.h"
#include "Median.h"
#include "RawTls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace tavrin;
using bench::connectRaw;
using bench::fail;
using bench::RawPair;
using bench::seconds;
using bench::spinUntil;

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kLargeSize = 1024 * kMiB;
constexpr qsizetype kChunk = 64 * 1024;
constexpr int kSendsInFlight = 8;
constexpr int kBatchFiles = 1000;
constexpr qsizetype kSmallSize = 4 * 1024;
constexpr qsizetype kHeaderSize = 64;
constexpr int kRounds = 5;

void writeFile(const QString& path, const QByteArray& block, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        fail("cannot create a source file");
    }
    for (qint64 written = 0; written < size; written += block.size()) {
        if (file.write(block.constData(), std::min<qint64>(block.size(), size - written)) < 0) {
            fail("cannot write a source file");
        }
    }
}

QByteArray randomBlock(qsizetype size) {
    QByteArray block(size, Qt::Uninitialized);
    QRandomGenerator generator(20261218);
    generator.fillRange(reinterpret_cast<quint32*>(block.data()), size / 4);
    return block;
}

struct Sent {
    bool finished = false;
    bool failed = false;
};

// Sends the files in order as one batch, final on the last.
Task<> sendBatch(link::TavrinLink& link, std::vector<QString> paths, Sent& sent) {
    try {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            link::FileSend request;
            request.path = paths[i];
            request.name = QFileInfo(paths[i]).fileName();
            request.final = i + 1 == paths.size();
            co_await link.sendFile(std::move(request));
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "link_transfer: %s\n", failure.what());
        sent.failed = true;
    }
    sent.finished = true;
}

// Seconds the links take to carry the files phone -> mac, from the first send to the last confirmation.
double throughLinks(link::TavrinLink& phone, const std::vector<QString>& paths) {
    Sent sent;
    QElapsedTimer timer;
    timer.start();
    auto task = sendBatch(phone, paths, sent);
    spinUntil([&] { return sent.finished; });
    const double elapsed = seconds(timer);
    if (sent.failed) {
        fail("a link send failed");
    }
    return elapsed;
}

// Seconds to stream `total` bytes in 64 KiB writes, several in flight on both ends.
double rawStream(bench::LoopbackLinks& links, const net::Parameters& parameters, qint64 total) {
    RawPair pair = connectRaw(links.phoneNetwork(), links.macNetwork(), parameters);
    const qint64 chunks = total / kChunk;
    const QByteArray chunk = randomBlock(kChunk);
    qint64 sent = 0;
    qint64 asked = 0;
    qint64 received = 0;
    bool failed = false;
    std::function<void()> sendNext = [&] {
        ++sent;
        pair.client->send(chunk, [&](std::optional<net::Error> error) {
            if (!error && sent < chunks) {
                sendNext();
            }
        });
    };
    std::function<void()> receiveNext = [&] {
        ++asked;
        pair.server->receive(kChunk, [&](QByteArray data, bool, std::optional<net::Error> error) {
            failed = failed || error || data.size() != kChunk;
            ++received;
            if (!failed && asked < chunks) {
                receiveNext();
            }
        });
    };
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kSendsInFlight; ++i) {
        sendNext();
        receiveNext();
    }
    spinUntil([&] { return failed || received == chunks; });
    if (failed) {
        fail("the raw stream failed");
    }
    return seconds(timer);
}

// Seconds for `files` exchanges of a header and a payload, each answered with one byte before the next.
double rawRequests(bench::LoopbackLinks& links, const net::Parameters& parameters, int files) {
    RawPair pair = connectRaw(links.phoneNetwork(), links.macNetwork(), parameters);
    const QByteArray header(kHeaderSize, 'h');
    const QByteArray payload = randomBlock(kSmallSize);
    int answered = 0;
    bool failed = false;
    std::function<void()> serveNext = [&] {
        pair.server->receive(kHeaderSize + kSmallSize,
                             [&](QByteArray data, bool, std::optional<net::Error> error) {
                                 failed = failed || error || data.size() != kHeaderSize + kSmallSize;
                                 if (!failed) {
                                     pair.server->send(QByteArrayLiteral("k"), {});
                                     serveNext();
                                 }
                             });
    };
    std::function<void()> requestNext = [&] {
        pair.client->send(header, {});
        pair.client->send(payload, {});
        pair.client->receive(1, [&](QByteArray data, bool, std::optional<net::Error> error) {
            failed = failed || error || data.size() != 1;
            if (!failed && ++answered < files) {
                requestNext();
            }
        });
    };
    QElapsedTimer timer;
    timer.start();
    serveNext();
    requestNext();
    spinUntil([&] { return failed || answered == files; });
    const double elapsed = seconds(timer);
    if (failed) {
        fail("the raw exchange failed");
    }
    return elapsed;
}

// Seconds for `files` exchanges over OpenSSL's own TLS in which the server does a durable reception's file
// work for each before it answers: create a file, write it, sync it, rename it into place, sync the folder.
double fileWorkFloor(const QString& folder, int files) {
    bench::RawTlsPair pair;
    const QByteArray encodedFolder = QFile::encodeName(folder);
    const int folderFd = ::open(encodedFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        fail("cannot open the floor's folder");
    }
    const auto serve = [&](int index, const char* request) {
        const QByteArray partial = encodedFolder + "/.partial-" + QByteArray::number(index);
        const QByteArray published = encodedFolder + "/file-" + QByteArray::number(index);
        const int fd = ::open(partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, request + kHeaderSize, kSmallSize) != kSmallSize || ::fsync(fd) != 0 ||
            ::close(fd) != 0 || ::rename(partial.constData(), published.constData()) != 0 ||
            ::fsync(folderFd) != 0) {
            fail("the floor's file work failed");
        }
    };
    const double elapsed = pair.exchanges(files, kHeaderSize + kSmallSize, serve);
    ::close(folderFd);
    return elapsed;
}

bool sameFile(const QString& a, const QString& b) {
    QFile left(a);
    QFile right(b);
    if (!left.open(QIODevice::ReadOnly) || !right.open(QIODevice::ReadOnly) || left.size() != right.size()) {
        return false;
    }
    while (!left.atEnd()) {
        if (left.read(kMiB) != right.read(kMiB)) {
            return false;
        }
    }
    return true;
}

using tavrin::bench::median;

// Removes the files of `folder`; true when there were `expected` of them.
bool emptyFolder(const QString& folder, qsizetype expected) {
    QDir directory(folder);
    const QStringList names = directory.entryList(QDir::Files);
    for (const QString& name : names) {
        directory.remove(name);
    }
    return names.size() == expected;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::setProgramName("link_transfer");
    bench::LoopbackLinks links;

    const auto tls = std::optional<net::Parameters>(bench::benchTlsParameters());

    QTemporaryDir sources;
    const QString large = sources.filePath(QStringLiteral("large.bin"));
    writeFile(large, randomBlock(kMiB), kLargeSize);
    const QByteArray small = randomBlock(kSmallSize);
    std::vector<QString> batch;
    for (int i = 0; i < kBatchFiles; ++i) {
        batch.push_back(sources.filePath(QStringLiteral("small-%1.bin").arg(i, 4, 10, QLatin1Char('0'))));
        writeFile(batch.back(), small, kSmallSize);
    }

    links.connect();
    link::TavrinLink& phoneLink = links.phone();

    // Rounds interleaved, so that a busy moment of the machine hits the baselines and the links alike;
    // each ratio is taken within its round and the median of those ratios reported. What arrived is
    // checked, then removed, so every round publishes under free names.
    std::vector<double> rawStreamSeconds, layerStreamSeconds, linkLargeSeconds;
    std::vector<double> floorSeconds, layerRequestSeconds, linkBatchSeconds;
    std::vector<double> largeRatios, largeLayerRatios, batchRatios, batchLayerRatios;
    std::vector<double> receiverCpu, mainThreadCpu;
    QTemporaryDir floorFolder;
    for (int round = 0; round < kRounds; ++round) {
        rawStreamSeconds.push_back(bench::offMainThread([] { return bench::RawTlsPair().stream(kLargeSize, kChunk); }));
        layerStreamSeconds.push_back(rawStream(links, *tls, kLargeSize));

        const double receiverBefore =
            bench::threadCpuSeconds(links.macIoThread()) + bench::namedThreadsCpuSeconds("incoming-file");
        const double mainBefore = bench::threadCpuSeconds(::getpid());
        linkLargeSeconds.push_back(throughLinks(phoneLink, {large}));
        const double gibibytes = double(kLargeSize) / double(1LL << 30);
        receiverCpu.push_back((bench::threadCpuSeconds(links.macIoThread()) +
                               bench::namedThreadsCpuSeconds("incoming-file") - receiverBefore) /
                              gibibytes);
        mainThreadCpu.push_back((bench::threadCpuSeconds(::getpid()) - mainBefore) / gibibytes);
        if (!sameFile(large, links.macDevice().downloadsFolder() + QStringLiteral("/large.bin"))) {
            fail("the large file arrived different");
        }

        floorSeconds.push_back(bench::offMainThread([&] { return fileWorkFloor(floorFolder.path(), kBatchFiles); }));
        if (!emptyFolder(floorFolder.path(), kBatchFiles)) {
            fail("the floor did not write every file");
        }
        layerRequestSeconds.push_back(rawRequests(links, *tls, kBatchFiles));
        linkBatchSeconds.push_back(throughLinks(phoneLink, batch));
        if (!emptyFolder(links.macDevice().downloadsFolder(), kBatchFiles + 1)) {
            fail("the batch did not arrive whole");
        }
        largeRatios.push_back(rawStreamSeconds.back() / linkLargeSeconds.back());
        largeLayerRatios.push_back(layerStreamSeconds.back() / linkLargeSeconds.back());
        batchRatios.push_back(floorSeconds.back() / linkBatchSeconds.back());
        batchLayerRatios.push_back(layerRequestSeconds.back() / linkBatchSeconds.back());
    }

    const auto megabytesPerSecond = [](const std::vector<double>& times) { return kLargeSize / 1e6 / median(times); };
    const auto filesPerSecond = [](const std::vector<double>& times) { return kBatchFiles / median(times); };
    std::printf("one %lld MiB file over loopback TLS-PSK AES-GCM, %lld KiB writes, each device on its own "
                "threads, %d rounds (medians)\n",
                kLargeSize / kMiB, static_cast<long long>(kChunk / 1024), kRounds);
    std::printf("  %-40s %8.0f MB/s\n", "raw OpenSSL TLS stream, blocking", megabytesPerSecond(rawStreamSeconds));
    std::printf("  %-40s %8.0f MB/s\n", "network layer's TLS stream", megabytesPerSecond(layerStreamSeconds));
    std::printf("  %-40s %8.0f MB/s  %.2f of raw OpenSSL (goal 0.9), %.2f of the layer's stream\n",
                "links, phone -> mac", megabytesPerSecond(linkLargeSeconds), median(largeRatios),
                median(largeLayerRatios));
    std::printf("  receiver's own threads (I/O, disk writer) %.2f CPU s/GiB; the main thread both links share "
                "%.2f CPU s/GiB\n",
                median(receiverCpu), median(mainThreadCpu));
    std::printf("a batch of %d files of %lld KiB\n", kBatchFiles, static_cast<long long>(kSmallSize / 1024));
    std::printf("  %-40s %8.0f files/s\n", "floor: raw OpenSSL exchange + file work", filesPerSecond(floorSeconds));
    std::printf("  %-40s %8.0f files/s\n", "network layer's exchange, no files", filesPerSecond(layerRequestSeconds));
    std::printf("  %-40s %8.0f files/s  %.2f of the floor (goal 0.8), %.2f of the layer's exchange\n",
                "links, phone -> mac", filesPerSecond(linkBatchSeconds), median(batchRatios),
                median(batchLayerRatios));
    return 0;
}
