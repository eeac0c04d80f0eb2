// File transfers between two links over loopback TLS, against the network layer's own TLS-PSK throughput
// and request/response rate measured in this one run. Prints MB/s and files per second of each and the
// ratios.
//
// Each device has its own network and I/O thread, as two devices would; the baselines use the same two.

#include "LinkBench.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <optional>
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
    } catch (...) {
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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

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
    // medians reported. What arrived is checked, then removed, so every round publishes under free names.
    std::vector<double> rawStreamSeconds;
    std::vector<double> linkLargeSeconds;
    std::vector<double> rawRequestSeconds;
    std::vector<double> linkBatchSeconds;
    for (int round = 0; round < kRounds; ++round) {
        rawStreamSeconds.push_back(rawStream(links, *tls, kLargeSize));
        linkLargeSeconds.push_back(throughLinks(phoneLink, {large}));
        if (!sameFile(large, links.macDevice().downloadsFolder() + QStringLiteral("/large.bin"))) {
            fail("the large file arrived different");
        }
        rawRequestSeconds.push_back(rawRequests(links, *tls, kBatchFiles));
        linkBatchSeconds.push_back(throughLinks(phoneLink, batch));
        if (!emptyFolder(links.macDevice().downloadsFolder(), kBatchFiles + 1)) {
            fail("the batch did not arrive whole");
        }
    }

    const double rawMBs = kLargeSize / 1e6 / median(rawStreamSeconds);
    const double linkMBs = kLargeSize / 1e6 / median(linkLargeSeconds);
    const double rawRate = kBatchFiles / median(rawRequestSeconds);
    const double linkRate = kBatchFiles / median(linkBatchSeconds);
    std::printf("one %lld MiB file over loopback TLS-PSK AES-GCM, %lld KiB writes, median of %d rounds\n",
                kLargeSize / kMiB, static_cast<long long>(kChunk / 1024), kRounds);
    std::printf("  %-34s %8.0f MB/s\n", "layer, raw stream", rawMBs);
    std::printf("  %-34s %8.0f MB/s  %.2f of raw (goal 0.85)\n", "links, phone -> mac", linkMBs,
                linkMBs / rawMBs);
    std::printf("a batch of %d files of %lld KiB\n", kBatchFiles, static_cast<long long>(kSmallSize / 1024));
    std::printf("  %-34s %8.0f files/s\n", "layer, request and 1-byte answer", rawRate);
    std::printf("  %-34s %8.0f files/s  %.2f of raw (goal 0.5)\n", "links, phone -> mac", linkRate,
                linkRate / rawRate);
    return 0;
}
