// File transfers between two links over loopback TLS, against the network layer's own TLS-PSK throughput
// and request/response rate measured in this one run. Prints MB/s and files per second of each and the
// ratios.
//
// Both links and both baseline ends share one Network, so every figure pays for the same I/O thread.

#include "link/LinkKeychain.h"
#include "link/NetLinkNetwork.h"
#include "link/PhotoAccess.h"
#include "link/TavrinLink.h"
#include "platform/dnssd/InProcessRegistry.h"
#include "platform/keychain/Keychain.h"
#include "platform/net/Connection.h"
#include "platform/net/Listener.h"
#include "platform/net/Network.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Scheduler.h"
#include "platform/settings/Bundle.h"
#include "platform/settings/Defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace {

using namespace tavrin;

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kLargeSize = 1024 * kMiB;
constexpr qsizetype kChunk = 64 * 1024;
constexpr int kSendsInFlight = 8;
constexpr int kBatchFiles = 1000;
constexpr qsizetype kSmallSize = 4 * 1024;
constexpr qsizetype kHeaderSize = 64;
constexpr int kRounds = 3;
const QString kCode = QStringLiteral("00112233445566778899aabbccddeeff");

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "link_transfer: %s\n", what);
    std::exit(1);
}

void spinUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

double seconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// One device's keychain, defaults and identity in a folder of its own.
class BenchDevice {
public:
    BenchDevice(Scheduler& scheduler, link::LinkNetwork& network, const QString& name, link::Role role)
        : scheduler_(scheduler), network_(network), role_(role), bundle_(Bundle::compiledDefaults()),
          keychain_(path(QStringLiteral("Keychains")), bundle_.identifierOrFallback(),
                    sharedAccessGroup(bundle_) ? QStringList{*sharedAccessGroup(bundle_)} : QStringList{}),
          defaults_(path(QStringLiteral("defaults.ini"))),
          photoAccess_(defaults_), identity_{name, QStringLiteral("iPhone"), QStringLiteral("iPhone"),
                                             QStringLiteral("x86_64")} {
        if (role == link::Role::Mac) {
            bundle_.setIdentifier(QStringLiteral("local.tavrin.desktop"));
        }
        link::LinkKeychain(keychain_, bundle_, link::roleWord(role), true)
            .storePairing(*link::PairingKey::fromSaved(kCode));
    }

    std::unique_ptr<link::TavrinLink> makeLink() {
        return std::make_unique<link::TavrinLink>(
            role_, false, false,
            link::LinkEnvironment{scheduler_, network_, keychain_, defaults_, bundle_, photoAccess_,
                                  identity_, downloadsFolder(), path(QStringLiteral("tmp")), nullptr});
    }

    QString path(const QString& name) const { return folder_.filePath(name); }
    QString downloadsFolder() const { return path(QStringLiteral("Downloads")); }

private:
    QTemporaryDir folder_;
    Scheduler& scheduler_;
    link::LinkNetwork& network_;
    link::Role role_;
    Bundle bundle_;
    Keychain keychain_;
    Defaults defaults_;
    link::DefaultsPhotoAccess photoAccess_;
    DeviceIdentity identity_;
};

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

// A client and an accepted server connection of the layer, both ready.
struct RawPair {
    std::unique_ptr<net::Listener> listener;
    std::unique_ptr<net::Connection> server;
    std::unique_ptr<net::Connection> client;
};

RawPair connectRaw(net::Network& network, const net::Parameters& parameters) {
    RawPair pair;
    auto created = net::Listener::create(network, parameters, 0);
    if (!std::holds_alternative<std::unique_ptr<net::Listener>>(created)) {
        fail("cannot listen");
    }
    pair.listener = std::get<std::unique_ptr<net::Listener>>(std::move(created));
    bool serverReady = false;
    bool clientReady = false;
    pair.listener->setNewConnectionHandler([&](std::unique_ptr<net::Connection> connection) {
        pair.server = std::move(connection);
        pair.server->setStateHandler([&](net::Connection::State state, std::optional<net::Error>) {
            serverReady = serverReady || state == net::Connection::State::Ready;
        });
        pair.server->start();
    });
    pair.listener->start();
    pair.client = std::make_unique<net::Connection>(
        network, net::HostPort{*net::IPv4Address::parse(QStringLiteral("127.0.0.1")), pair.listener->port()},
        parameters);
    pair.client->setStateHandler([&](net::Connection::State state, std::optional<net::Error>) {
        clientReady = clientReady || state == net::Connection::State::Ready;
    });
    pair.client->start();
    spinUntil([&] { return serverReady && clientReady; });
    pair.server->setStateHandler({});
    pair.client->setStateHandler({});
    return pair;
}

// Seconds to stream `total` bytes in 64 KiB writes, several in flight on both ends.
double rawStream(net::Network& network, const net::Parameters& parameters, qint64 total) {
    RawPair pair = connectRaw(network, parameters);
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
double rawRequests(net::Network& network, const net::Parameters& parameters, int files) {
    RawPair pair = connectRaw(network, parameters);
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
    SystemClock clock;
    dnssd::InProcessRegistry registry;
    net::Network network{&registry};
    // After the network: what the links retire is destroyed with the scheduler and needs the network.
    QtScheduler scheduler{clock};
    link::NetLinkNetwork linkNetwork{network, registry};
    BenchDevice phone{scheduler, linkNetwork, QStringLiteral("Bench phone"), link::Role::Phone};
    BenchDevice mac{scheduler, linkNetwork, QStringLiteral("Bench Mac"), link::Role::Mac};

    auto tls = net::Parameters::tls({net::cipher_suite::kPskWithAes128GcmSha256,
                                     QByteArray(32, 'k'),
                                     QByteArrayLiteral("tavrin-vask-v1"),
                                     {}});
    if (!tls) {
        fail("no TLS-PSK parameters");
    }
    tls->setNoDelay(true);

    QTemporaryDir sources;
    const QString large = sources.filePath(QStringLiteral("large.bin"));
    writeFile(large, randomBlock(kMiB), kLargeSize);
    const QByteArray small = randomBlock(kSmallSize);
    std::vector<QString> batch;
    for (int i = 0; i < kBatchFiles; ++i) {
        batch.push_back(sources.filePath(QStringLiteral("small-%1.bin").arg(i, 4, 10, QLatin1Char('0'))));
        writeFile(batch.back(), small, kSmallSize);
    }

    auto phoneLink = phone.makeLink();
    auto macLink = mac.makeLink();
    phoneLink->setActive(true);
    macLink->setActive(true);
    spinUntil([&] {
        return phoneLink->status() == link::Status::Connected && macLink->status() == link::Status::Connected;
    });

    // Rounds interleaved, so that a busy moment of the machine hits the baselines and the links alike;
    // medians reported. What arrived is checked, then removed, so every round publishes under free names.
    std::vector<double> rawStreamSeconds;
    std::vector<double> linkLargeSeconds;
    std::vector<double> rawRequestSeconds;
    std::vector<double> linkBatchSeconds;
    for (int round = 0; round < kRounds; ++round) {
        rawStreamSeconds.push_back(rawStream(network, *tls, kLargeSize));
        linkLargeSeconds.push_back(throughLinks(*phoneLink, {large}));
        if (!sameFile(large, mac.downloadsFolder() + QStringLiteral("/large.bin"))) {
            fail("the large file arrived different");
        }
        rawRequestSeconds.push_back(rawRequests(network, *tls, kBatchFiles));
        linkBatchSeconds.push_back(throughLinks(*phoneLink, batch));
        if (!emptyFolder(mac.downloadsFolder(), kBatchFiles + 1)) {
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
