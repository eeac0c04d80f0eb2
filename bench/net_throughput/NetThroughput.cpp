// Loopback throughput of the network layer, plain TCP and TLS-PSK with AES-GCM, against a bare Asio socket
// pair, all measured in this one run. Prints MB/s of each and the ratios.
//
// Each end has an I/O thread of its own, as two devices would: the sender's Network and the receiver's,
// and for the bare pair one Asio thread per socket.

#include "platform/net/Connection.h"
#include "platform/net/Listener.h"
#include "platform/net/Network.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace tavrin::net;

constexpr qsizetype kChunk = 64 * 1024;
constexpr qint64 kTotal = 512LL * 1024 * 1024;
constexpr qint64 kChunks = kTotal / kChunk;
// Sends kept in flight through the layer; a bare socket takes one write at a time.
constexpr int kSendsInFlight = 8;
constexpr int kRounds = 5;

double megabytesPerSecond(qint64 nanoseconds) {
    return static_cast<double>(kTotal) / 1e6 / (nanoseconds / 1e9);
}

double bareAsio() {
    asio::io_context writerIo(1);
    asio::io_context readerIo(1);
    asio::ip::tcp::acceptor acceptor(readerIo, {asio::ip::address_v4::loopback(), 0});
    asio::ip::tcp::socket writer(writerIo);
    asio::ip::tcp::socket reader(readerIo);
    writer.connect(acceptor.local_endpoint());
    acceptor.accept(reader);
    writer.set_option(asio::ip::tcp::no_delay(true));
    reader.set_option(asio::ip::tcp::no_delay(true));

    const QByteArray chunk(kChunk, 'x');
    QByteArray incoming(kChunk, Qt::Uninitialized);
    qint64 written = 0;
    qint64 read = 0;
    std::function<void()> writeNext = [&] {
        asio::async_write(writer, asio::buffer(chunk.constData(), kChunk),
                          [&](std::error_code error, std::size_t) {
                              if (!error && ++written < kChunks) {
                                  writeNext();
                              }
                          });
    };
    std::function<void()> readNext = [&] {
        asio::async_read(reader, asio::buffer(incoming.data(), kChunk),
                         [&](std::error_code error, std::size_t) {
                             if (!error && ++read < kChunks) {
                                 readNext();
                             }
                         });
    };
    QElapsedTimer timer;
    timer.start();
    writeNext();
    readNext();
    std::thread writing([&] { writerIo.run(); });
    std::thread reading([&] { readerIo.run(); });
    writing.join();
    reading.join();
    return megabytesPerSecond(timer.nsecsElapsed());
}

// `receivesInFlight` 1 reads as the link does, each receive asked for when the previous one is done; the
// layer's read-ahead is what keeps that from waiting for the I/O thread every 64 KiB.
double throughLayer(Network& sending, Network& receiving, const Parameters& parameters,
                    int receivesInFlight) {
    auto created = Listener::create(receiving, parameters, 0);
    auto listener = std::get<std::unique_ptr<Listener>>(std::move(created));
    std::unique_ptr<Connection> server;
    QEventLoop loop;
    listener->setNewConnectionHandler([&](std::unique_ptr<Connection> connection) {
        server = std::move(connection);
        server->setStateHandler([&](Connection::State state, std::optional<Error>) {
            if (state == Connection::State::Ready) {
                loop.quit();
            }
        });
        server->start();
    });
    listener->start();
    Connection client(sending, HostPort{*IPv4Address::parse(QStringLiteral("127.0.0.1")), listener->port()},
                      parameters);
    bool clientReady = false;
    client.setStateHandler([&](Connection::State state, std::optional<Error>) {
        clientReady = clientReady || state == Connection::State::Ready;
    });
    client.start();
    loop.exec();
    while (!clientReady) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    const QByteArray chunk(kChunk, 'x');
    qint64 sent = 0;
    qint64 asked = 0;
    qint64 received = 0;
    std::function<void()> sendNext = [&] {
        ++sent;
        client.send(chunk, [&](std::optional<Error> error) {
            if (!error && sent < kChunks) {
                sendNext();
            }
        });
    };
    std::function<void()> receiveNext = [&] {
        ++asked;
        server->receive(kChunk, [&](QByteArray data, bool, std::optional<Error> error) {
            if (error || data.size() != kChunk) {
                std::fprintf(stderr, "receive failed\n");
                loop.quit();
            } else if (++received == kChunks) {
                loop.quit();
            } else if (asked < kChunks) {
                receiveNext();
            }
        });
    };
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kSendsInFlight; ++i) {
        sendNext();
    }
    for (int i = 0; i < receivesInFlight; ++i) {
        receiveNext();
    }
    loop.exec();
    return megabytesPerSecond(timer.nsecsElapsed());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Network sending;
    Network receiving;
    Parameters tcp = Parameters::tcp();
    tcp.setNoDelay(true);
    auto tls = Parameters::tls({cipher_suite::kPskWithAes128GcmSha256,
                                QByteArray(32, 'k'),
                                QByteArrayLiteral("tavrin-vask-v1"),
                                {}});
    tls->setNoDelay(true);

    struct Row {
        const char* name;
        const Parameters* parameters;
        int receivesInFlight;
        std::vector<double> rounds;
        double median() const {
            std::vector<double> sorted = rounds;
            std::sort(sorted.begin(), sorted.end());
            return sorted[sorted.size() / 2];
        }
    };
    Row bare{"bare Asio socket pair", nullptr, 0, {}};
    Row rows[] = {{"layer, plain TCP", &tcp, kSendsInFlight, {}},
                  {"layer, TLS-PSK AES-GCM", &*tls, kSendsInFlight, {}},
                  {"layer, plain TCP, one receive at a time", &tcp, 1, {}},
                  {"layer, TLS, one receive at a time", &*tls, 1, {}}};
    // Rounds interleaved, so that a busy moment of the machine hits every row alike; medians reported.
    for (int round = 0; round < kRounds; ++round) {
        bare.rounds.push_back(bareAsio());
        for (Row& row : rows) {
            row.rounds.push_back(throughLayer(sending, receiving, *row.parameters, row.receivesInFlight));
        }
    }
    std::printf("%lld MiB in %lld KiB writes over loopback, %d sends in flight, median of %d rounds\n",
                kTotal >> 20, kChunk >> 10, kSendsInFlight, kRounds);
    std::printf("%-40s %6.0f MB/s\n", bare.name, bare.median());
    for (int i = 0; i < 4; i += 2) {
        const double plain = rows[i].median();
        const double secured = rows[i + 1].median();
        std::printf("%-40s %6.0f MB/s  %.2f of bare Asio (goal 0.8)\n", rows[i].name, plain,
                    plain / bare.median());
        std::printf("%-40s %6.0f MB/s  %.2f of plain TCP (goal 0.9)\n", rows[i + 1].name, secured,
                    secured / plain);
    }
    return 0;
}
