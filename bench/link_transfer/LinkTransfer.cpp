// File transfers between two links over loopback TLS (one large file, a thousand small ones, and 24 photos of
// 3 MiB as one batch), against floors that do the same file work over
// OpenSSL's own TLS (the large file read, then written, synced and renamed into place before one answer;
// each small file written, synced and renamed behind one raw TLS exchange), OpenSSL's bare TLS stream, and
// the network layer's own stream and exchange, all measured in this one run. Prints MB/s and files per
// second of each, the medians of the per-round ratios, and the receiver's CPU per GiB. For the batch it
// also prints the ceiling the network layer leaves: the floor's file work behind the layer's exchange.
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
#include <QUuid>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace tavrin;
using bench::connectRaw;
using bench::fail;
using bench::RawPair;
using bench::seconds;
using bench::spinUntil;

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kLargeSize = 1024 * kMiB;
constexpr double kLargeGibibytes = double(kLargeSize) / double(1LL << 30);
constexpr qsizetype kChunk = 64 * 1024;
constexpr int kSendsInFlight = 8;
constexpr qsizetype kHeaderSize = 64;

// A batch of equal files sent as one: a thousand small ones, where the per-file cost shows, and the
// largest batch a user sends, 24 photos of 3 MiB.
struct BatchShape {
    const char* name; // as the command line names it
    int files;
    qsizetype size;
    double goal; // of the floor
};
constexpr BatchShape kSmallFiles{"batch", 1000, 4 * 1024, 0.8};
constexpr BatchShape kPhotos{"photos", 24, 3 * kMiB, 0.9};
constexpr int kRounds = 11;
// The batch is short and the disk's sync times swing, so each round measures it several times.
constexpr int kBatchPairsPerRound = 2;

// "min / median / max" of per-round ratios.
std::string spreadText(const std::vector<double>& ratios) {
    const bench::Spread rounds = bench::spread(ratios);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f / %.2f / %.2f (min / median / max)", rounds.min, rounds.median,
                  rounds.max);
    return text;
}

// The medians over the rounds of how the desktop's bytes came over from its I/O thread.
std::string deliveryText(const std::vector<bench::Delivery>& rounds) {
    std::vector<double> handOffs, medians, p99s;
    for (const bench::Delivery& round : rounds) {
        handOffs.push_back(round.handOffsPerGiB);
        medians.push_back(round.medianMicroseconds);
        p99s.push_back(round.p99Microseconds);
    }
    char text[128];
    std::snprintf(text, sizeof text, "%6.0f hand-offs/GiB, hand-off to reader %.0f us median, %.0f us p99",
                  bench::median(handOffs), bench::median(medians), bench::median(p99s));
    return text;
}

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

// Seconds for the batch's exchanges of a header and a payload, each answered with one byte before the next.
double rawRequests(bench::LoopbackLinks& links, const net::Parameters& parameters, const BatchShape& batch) {
    RawPair pair = connectRaw(links.phoneNetwork(), links.macNetwork(), parameters);
    const QByteArray header(kHeaderSize, 'h');
    const QByteArray payload = randomBlock(batch.size);
    const int files = batch.files;
    int answered = 0;
    bool failed = false;
    std::function<void()> serveNext = [&] {
        pair.server->receive(kHeaderSize + batch.size,
                             [&](QByteArray data, bool, std::optional<net::Error> error) {
                                 failed = failed || error || data.size() != kHeaderSize + batch.size;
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

// A folder the floors publish into, open for syncing its entries.
class FloorFolder {
public:
    explicit FloorFolder(const QString& path)
        : path_(QFile::encodeName(path)), fd_(::open(path_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) {
            fail("cannot open the floor's folder");
        }
    }
    ~FloorFolder() { ::close(fd_); }
    FloorFolder(const FloorFolder&) = delete;
    FloorFolder& operator=(const FloorFolder&) = delete;

    const QByteArray& path() const { return path_; }
    int fd() const { return fd_; }

private:
    QByteArray path_;
    int fd_;
};

// A durable reception's file work as the floors do it: a partial file made exclusively, the bytes written,
// the file synced and closed, renamed into place, and the folder synced.
class FloorReception {
public:
    FloorReception(const FloorFolder& folder, const QByteArray& name)
        : folder_(folder), partial_(folder.path() + "/.partial-" + name),
          published_(folder.path() + '/' + name),
          fd_(::open(partial_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)) {
        if (fd_ < 0) {
            fail("the floor cannot make its partial file");
        }
    }
    FloorReception(const FloorReception&) = delete;
    FloorReception& operator=(const FloorReception&) = delete;

    int fd() const { return fd_; }

    void write(const char* bytes, qsizetype size) {
        if (::write(fd_, bytes, static_cast<size_t>(size)) != size) {
            fail("the floor's write failed");
        }
    }

    void publish() {
        if (::fsync(fd_) != 0 || ::close(fd_) != 0 ||
            ::rename(partial_.constData(), published_.constData()) != 0 || ::fsync(folder_.fd()) != 0) {
            fail("the floor cannot place its file");
        }
    }

private:
    const FloorFolder& folder_;
    QByteArray partial_;
    QByteArray published_;
    int fd_;
};

// Seconds for the batch's exchanges over OpenSSL's own TLS in which the server does a durable reception's
// file work for each before it answers.
double fileWorkFloor(const QString& folder, const BatchShape& batch) {
    bench::RawTlsPair pair;
    const FloorFolder into(folder);
    const auto serve = [&](int index, const char* request) {
        FloorReception reception(into, "file-" + QByteArray::number(index));
        reception.write(request + kHeaderSize, batch.size);
        reception.publish();
    };
    return pair.exchanges(batch.files, kHeaderSize + batch.size, serve);
}

// The large file's reception as the floor does it: pieces handed to a writer thread of its own, so the disk
// works while TLS reads on (as the link's disk worker does), with the disk's writeback started as the
// bytes come, then the file synced and placed.
class FloorWriter {
public:
    FloorWriter(const FloorFolder& folder, const QByteArray& name)
        : reception_(folder, name), fd_(reception_.fd()), writer_([this] { run(); }) {}
    FloorWriter(const FloorWriter&) = delete;
    FloorWriter& operator=(const FloorWriter&) = delete;
    ~FloorWriter() { finish(); }

    // Waits while the writer is this far behind, as the link holds its peer back.
    void write(std::unique_ptr<char[]> bytes, qsizetype size) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return queuedBytes_ < kBacklogLimit; });
        queuedBytes_ += size;
        pieces_.push_back({std::move(bytes), size});
        work_.notify_one();
    }

    // Once every piece is written: syncs the file and places it.
    void finish() {
        if (!writer_.joinable()) {
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            ended_ = true;
            work_.notify_one();
        }
        writer_.join();
        reception_.publish();
    }

    // The writer thread's CPU, once finished.
    double cpuSeconds() const { return cpuSeconds_; }

private:
    static constexpr qsizetype kBacklogLimit = 4 * kMiB;
    static constexpr qsizetype kWritebackStep = 8 * kMiB;

    struct Piece {
        std::unique_ptr<char[]> bytes;
        qsizetype size = 0;
    };

    void run() {
        const double cpuBefore = bench::callingThreadCpuSeconds();
        qsizetype written = 0;
        qsizetype writebackStarted = 0;
        for (;;) {
            Piece piece;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [&] { return ended_ || !pieces_.empty(); });
                if (pieces_.empty()) {
                    break;
                }
                piece = std::move(pieces_.front());
                pieces_.pop_front();
            }
            reception_.write(piece.bytes.get(), piece.size);
            written += piece.size;
            if (written - writebackStarted >= kWritebackStep) {
                ::sync_file_range(fd_, writebackStarted, written - writebackStarted, SYNC_FILE_RANGE_WRITE);
                writebackStarted = written;
            }
            const std::lock_guard lock(mutex_);
            queuedBytes_ -= piece.size;
            room_.notify_one();
        }
        cpuSeconds_ = bench::callingThreadCpuSeconds() - cpuBefore;
    }

    FloorReception reception_;
    const int fd_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable room_;
    std::deque<Piece> pieces_;
    qsizetype queuedBytes_ = 0;
    bool ended_ = false;
    double cpuSeconds_ = 0;
    std::thread writer_; // last: it starts with every other member made
};

// The large file over OpenSSL's own TLS with the file work of its two ends: the client reads it from
// `source`, the server writes it into `folder` through a FloorWriter, then answers. The server's CPU
// includes its writer's.
bench::RawTlsPair::Transfer largeFileFloor(const QString& source, const QString& folder) {
    bench::RawTlsPair pair;
    const FloorFolder into(folder);
    const int sourceFd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (sourceFd < 0) {
        fail("the floor cannot open its source file");
    }
    std::optional<FloorWriter> writer;
    const auto fill = [&](char* buffer, qsizetype size) {
        if (::read(sourceFd, buffer, static_cast<size_t>(size)) != size) {
            fail("the floor's read failed");
        }
    };
    const auto take = [&](std::unique_ptr<char[]> piece, qsizetype size) {
        if (!writer) {
            writer.emplace(into, QByteArrayLiteral("large.bin"));
        }
        writer->write(std::move(piece), size);
    };
    bench::RawTlsPair::Transfer transfer =
        pair.transfer(kLargeSize, kChunk, {fill, take, [&] { writer->finish(); }});
    transfer.serverCpuSeconds += writer->cpuSeconds();
    ::close(sourceFd);
    return transfer;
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

// Syncs the file system `path` is on, so the journal work of what an arm removed or moved does not land
// on the syncs of the next arm.
void syncFileSystem(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

// Removes the files of `folder`; true when there were `expected` of them.
bool emptyFolder(const QString& folder, qsizetype expected) {
    QDir directory(folder);
    const QStringList names = directory.entryList(QDir::Files);
    for (const QString& name : names) {
        directory.remove(name);
    }
    syncFileSystem(folder);
    return names.size() == expected;
}

// Moves the files of `folder` into `kept` (removed when the run ends); true when there were `expected`.
// A batch's files are kept rather than removed: ext4 without a journal passes over the inodes freed in the
// last half minute when it makes a file, so each of the next round's files would scan past the thousand
// just removed, a cost of the bench's clean-up that no device receiving a batch pays.
bool clearFolderKeepingFiles(const QString& folder, qsizetype expected, const QString& kept) {
    QDir directory(folder);
    const QStringList names = directory.entryList(QDir::Files);
    const QString round = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir(kept).mkdir(round)) {
        fail("cannot make a folder for the received files");
    }
    for (const QString& name : names) {
        if (!directory.rename(name, kept + u'/' + round + u'/' + name)) {
            fail("cannot move a received file");
        }
    }
    syncFileSystem(folder);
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
    // Each batch's files, written once.
    const auto writeBatch = [&](const BatchShape& shape) {
        const QByteArray content = randomBlock(shape.size);
        std::vector<QString> paths;
        for (int i = 0; i < shape.files; ++i) {
            paths.push_back(sources.filePath(QStringLiteral("%1-%2.bin").arg(QLatin1String(shape.name)).arg(i, 4, 10, QLatin1Char('0'))));
            writeFile(paths.back(), content, shape.size);
        }
        return paths;
    };

    links.connect();
    link::TavrinLink& phoneLink = links.phone();
    const QString macDownloads = links.macDevice().downloadsFolder();

    // Rounds interleaved, so that a busy moment of the machine hits the baselines and the links alike;
    // each ratio is taken within its round and the median of those ratios reported. A floor and the links
    // swap places every round, so neither always runs after the other's files were removed. What arrived
    // is checked, then removed or moved aside, so every round publishes under free names.
    std::vector<double> rawStreamSeconds, largeFloorSeconds, layerStreamSeconds, linkLargeSeconds;
    std::vector<double> largeRatios, largeRawRatios, largeLayerRatios, layerToRawRatios;
    std::vector<double> receiverCpu, mainThreadCpu, floorReceiverCpu;
    // How the desktop's received bytes came over from its I/O thread, per round.
    std::vector<bench::Delivery> linkDeliveries, layerDeliveries;
    QTemporaryDir floorFolder;
    QTemporaryDir receivedBatches;
    const auto linkLarge = [&] {
        const double receiverBefore =
            bench::threadCpuSeconds(links.macIoThread()) + bench::namedThreadsCpuSeconds("incoming-file");
        const double mainBefore = bench::threadCpuSeconds(::getpid());
        const net::DeliveryStats deliveredBefore = links.macNetwork().deliveryStats();
        linkLargeSeconds.push_back(throughLinks(phoneLink, {large}));
        linkDeliveries.push_back(bench::deliverySince(links.macNetwork(), deliveredBefore));
        receiverCpu.push_back((bench::threadCpuSeconds(links.macIoThread()) +
                               bench::namedThreadsCpuSeconds("incoming-file") - receiverBefore) /
                              kLargeGibibytes);
        mainThreadCpu.push_back((bench::threadCpuSeconds(::getpid()) - mainBefore) / kLargeGibibytes);
        if (!sameFile(large, macDownloads + QStringLiteral("/large.bin"))) {
            fail("the large file arrived different");
        }
        emptyFolder(macDownloads, 1);
    };
    const auto largeFloor = [&] {
        bench::RawTlsPair::Transfer transfer;
        bench::offMainThread([&] {
            transfer = largeFileFloor(large, floorFolder.path());
            return transfer.seconds;
        });
        largeFloorSeconds.push_back(transfer.seconds);
        floorReceiverCpu.push_back(transfer.serverCpuSeconds / kLargeGibibytes);
        if (QFileInfo(floorFolder.filePath(QStringLiteral("large.bin"))).size() != kLargeSize ||
            !emptyFolder(floorFolder.path(), 1)) {
            fail("the floor did not write the large file");
        }
    };
    const auto inTurn = [](int turn, const std::function<void()>& first,
                           const std::function<void()>& second) {
        (turn % 2 == 0 ? first : second)();
        (turn % 2 == 0 ? second : first)();
    };
    // "large", "batch" or "photos" measures only that part (for profiling one of them).
    const QStringList arguments = app.arguments();
    const auto measures = [&](const char* part) {
        return arguments.size() < 2 || arguments[1] == QLatin1String(part);
    };
    const bool measureLarge = measures("large");

    // One batch shape's runs: the floor and the links in turn, beside the bare exchanges.
    struct BatchRuns {
        BatchShape shape;
        std::vector<QString> paths;
        std::vector<double> floorSeconds, opensslRequestSeconds, layerRequestSeconds, linkSeconds;
        std::vector<double> ratios, layerRatios, ceilings, linkToCeilings;
    };
    std::vector<BatchRuns> batches;
    for (const BatchShape& shape : {kSmallFiles, kPhotos}) {
        if (measures(shape.name)) {
            batches.push_back({shape, writeBatch(shape), {}, {}, {}, {}, {}, {}, {}, {}});
        }
    }
    const auto linkBatch = [&](BatchRuns& runs) {
        runs.linkSeconds.push_back(throughLinks(phoneLink, runs.paths));
        if (!clearFolderKeepingFiles(macDownloads, runs.shape.files, receivedBatches.path())) {
            fail("the batch did not arrive whole");
        }
    };
    const auto batchFloor = [&](BatchRuns& runs) {
        runs.floorSeconds.push_back(
            bench::offMainThread([&] { return fileWorkFloor(floorFolder.path(), runs.shape); }));
        if (!clearFolderKeepingFiles(floorFolder.path(), runs.shape.files, receivedBatches.path())) {
            fail("the floor did not write every file");
        }
    };
    for (int round = 0; round < kRounds; ++round) {
        if (measureLarge) {
            rawStreamSeconds.push_back(
                bench::offMainThread([] { return bench::RawTlsPair().stream(kLargeSize, kChunk); }));
            const net::DeliveryStats deliveredBefore = links.macNetwork().deliveryStats();
            layerStreamSeconds.push_back(rawStream(links, *tls, kLargeSize));
            layerDeliveries.push_back(bench::deliverySince(links.macNetwork(), deliveredBefore));
            inTurn(round, largeFloor, linkLarge);
            largeRatios.push_back(largeFloorSeconds.back() / linkLargeSeconds.back());
            largeRawRatios.push_back(rawStreamSeconds.back() / linkLargeSeconds.back());
            largeLayerRatios.push_back(layerStreamSeconds.back() / linkLargeSeconds.back());
            layerToRawRatios.push_back(rawStreamSeconds.back() / layerStreamSeconds.back());
        }
        for (BatchRuns& runs : batches) {
            const BatchShape& shape = runs.shape;
            runs.opensslRequestSeconds.push_back(bench::offMainThread(
                [&] { return bench::RawTlsPair().exchanges(shape.files, kHeaderSize + shape.size); }));
            runs.layerRequestSeconds.push_back(rawRequests(links, *tls, shape));
            for (int pair = 0; pair < kBatchPairsPerRound; ++pair) {
                inTurn(round * kBatchPairsPerRound + pair, [&] { batchFloor(runs); }, [&] { linkBatch(runs); });
                const double floor = runs.floorSeconds.back();
                runs.ratios.push_back(floor / runs.linkSeconds.back());
                runs.layerRatios.push_back(runs.layerRequestSeconds.back() / runs.linkSeconds.back());
                // The floor with its OpenSSL exchange swapped for the layer's: the best any sender and
                // receiver can do that wait on the network layer's callbacks for each file, as the links do.
                runs.ceilings.push_back(
                    floor / (floor - runs.opensslRequestSeconds.back() + runs.layerRequestSeconds.back()));
                runs.linkToCeilings.push_back(runs.ratios.back() / runs.ceilings.back());
            }
        }
    }

    const auto megabytesPerSecond = [](const std::vector<double>& times) {
        return kLargeSize / 1e6 / median(times);
    };
    if (measureLarge) {
        std::printf(
            "one %lld MiB file over loopback TLS-PSK AES-GCM, %lld KiB writes, each device on its own "
            "threads, %d rounds (medians)\n",
            kLargeSize / kMiB, static_cast<long long>(kChunk / 1024), kRounds);
        std::printf("  %-40s %8.0f MB/s\n", "raw OpenSSL TLS stream, blocking",
                    megabytesPerSecond(rawStreamSeconds));
        std::printf("  %-40s %8.0f MB/s\n", "floor: raw OpenSSL stream + file work",
                    megabytesPerSecond(largeFloorSeconds));
        std::printf("  %-40s %8.0f MB/s  %s\n", "network layer's TLS stream",
                    megabytesPerSecond(layerStreamSeconds), deliveryText(layerDeliveries).c_str());
        std::printf("  %-40s %8.0f MB/s  %s\n", "links, phone -> mac", megabytesPerSecond(linkLargeSeconds),
                    deliveryText(linkDeliveries).c_str());
        std::printf("  links / floor:                 %s (goal 0.9, worst round 0.85)\n",
                    spreadText(largeRatios).c_str());
        std::printf("  layer's stream / raw stream:   %s (goal 0.9, worst round 0.85)\n",
                    spreadText(layerToRawRatios).c_str());
        std::printf("  links / raw stream %.2f, links / layer's stream %.2f (neither touching the disk)\n",
                    median(largeRawRatios), median(largeLayerRatios));
        std::printf(
            "  receiver's own threads (I/O, disk writer) %.2f CPU s/GiB; the main thread both links share "
            "%.2f CPU s/GiB; the floor's receiver (reading, writer) %.2f CPU s/GiB\n",
            median(receiverCpu), median(mainThreadCpu), median(floorReceiverCpu));
    }
    for (const BatchRuns& runs : batches) {
        const BatchShape& shape = runs.shape;
        const auto filesPerSecond = [&](const std::vector<double>& times) { return shape.files / median(times); };
        std::printf("a batch of %d files of %lld KiB, %d runs (medians)\n", shape.files,
                    static_cast<long long>(shape.size / 1024), kRounds * kBatchPairsPerRound);
        std::printf("  %-40s %8.1f files/s\n", "floor: raw OpenSSL exchange + file work",
                    filesPerSecond(runs.floorSeconds));
        std::printf("  %-40s %8.1f files/s\n", "raw OpenSSL exchange, no files",
                    filesPerSecond(runs.opensslRequestSeconds));
        std::printf("  %-40s %8.1f files/s\n", "network layer's exchange, no files",
                    filesPerSecond(runs.layerRequestSeconds));
        std::printf("  %-40s %8.2f of the floor (its file work behind the layer's exchange instead of "
                    "OpenSSL's); the links reach %.2f of it\n",
                    "ceiling over the network layer", median(runs.ceilings), median(runs.linkToCeilings));
        std::printf("  %-40s %8.1f files/s  %.2f of the floor (goal %.1f), %.2f of the layer's exchange\n",
                    "links, phone -> mac", filesPerSecond(runs.linkSeconds), median(runs.ratios), shape.goal,
                    median(runs.layerRatios));
    }
    return 0;
}
