// Loopback throughput of the network layer, plain TCP and TLS-PSK with AES-GCM, against a bare Asio socket
// pair and OpenSSL's own TLS on blocking sockets, all measured in this one run. Prints MB/s and CPU per GiB
// of each, the floor of AES-GCM itself, the minimum, median and maximum of the per-round ratios, and for
// the layer's receiving end the hand-offs from its I/O thread per GiB and the delay from a buffer's
// hand-off until the main thread took it up (median and p99 of the round with the median rate). For the
// TLS rows, each thread's sleeps and preemptions per GiB (the context switches the kernel counts), its
// CPU and its time waiting to run: raw OpenSSL's two blocking threads against the layer's main thread
// and two I/O threads.
//
// Each end has an I/O thread of its own, as two devices would: the sender's Network and the receiver's,
// and for the bare pair one Asio thread per socket.

#include "CpuTime.h"
#include "LinkBench.h"
#include "Median.h"
#include "RawTls.h"
#include "platform/net/Connection.h"
#include "platform/net/Listener.h"
#include "platform/net/Network.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <array>
#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace tavrin::net;
using tavrin::bench::Delivery;

constexpr qsizetype kChunk = 64 * 1024;
constexpr qint64 kTotal = 512LL * 1024 * 1024;
constexpr qint64 kChunks = kTotal / kChunk;
// Sends kept in flight through the layer; a bare socket takes one write at a time.
constexpr int kSendsInFlight = 8;
constexpr int kRounds = 11;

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
                    int receivesInFlight, Delivery& delivery) {
    tavrin::bench::RawPair pair = tavrin::bench::connectRaw(sending, receiving, parameters);
    Connection& client = *pair.client;
    Connection& server = *pair.server;
    QEventLoop loop;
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
        server.receive(kChunk, [&](QByteArray data, bool, std::optional<Error> error) {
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
    const DeliveryStats deliveredBefore = receiving.deliveryStats();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kSendsInFlight; ++i) {
        sendNext();
    }
    for (int i = 0; i < receivesInFlight; ++i) {
        receiveNext();
    }
    loop.exec();
    const qint64 elapsed = timer.nsecsElapsed();
    delivery = tavrin::bench::deliverySince(receiving, deliveredBefore);
    return megabytesPerSecond(elapsed);
}

// One measurement: throughput, and the CPU the whole process (both ends) spent per GiB carried.
struct Sample {
    double megabytesPerSecond;
    double cpuSecondsPerGiB;
};

template <typename Run>
Sample measured(Run run) {
    const double cpuBefore = tavrin::bench::processCpuSeconds();
    const double rate = run();
    const double cpu = tavrin::bench::processCpuSeconds() - cpuBefore;
    return {rate, cpu * double(1LL << 30) / double(kTotal)};
}

using tavrin::bench::median;

struct Series {
    std::vector<double> rates;
    std::vector<double> cpu;
    std::vector<Delivery> deliveries;
    void add(const Sample& sample, const Delivery& delivery = {}) {
        rates.push_back(sample.megabytesPerSecond);
        cpu.push_back(sample.cpuSecondsPerGiB);
        deliveries.push_back(delivery);
    }
    // The hand-offs of the round whose rate is the median.
    const Delivery& medianDelivery() const {
        std::vector<std::size_t> order(rates.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rates[a] < rates[b]; });
        return deliveries[order[order.size() / 2]];
    }
};

// What one thread did in each round of a row.
struct ThreadRounds {
    const char* name;
    std::vector<tavrin::bench::ThreadActivity> rounds;
};

// Per GiB carried, the median over rounds of each thread's sleeps (voluntary switches), preemptions
// (involuntary ones), CPU and time spent ready to run while its CPU was taken.
void printThreads(const char* heading, const std::vector<ThreadRounds>& threads) {
    std::printf("%s\n", heading);
    const double gibibytes = double(kTotal) / double(1LL << 30);
    using tavrin::bench::ThreadActivity;
    for (const ThreadRounds& thread : threads) {
        const auto perGiB = [&](double ThreadActivity::*field) {
            std::vector<double> values;
            for (const ThreadActivity& round : thread.rounds) {
                values.push_back(round.*field / gibibytes);
            }
            return median(values);
        };
        std::printf("  %-42s %7.0f sleeps %6.0f preemptions  %5.2f CPU s  %5.1f ms waiting to run\n",
                    thread.name, perGiB(&ThreadActivity::voluntarySwitches),
                    perGiB(&ThreadActivity::involuntarySwitches), perGiB(&ThreadActivity::cpuSeconds),
                    perGiB(&ThreadActivity::runQueueSeconds) * 1e3);
    }
}

// "min–median–max" of per-round ratios.
void printRatios(const char* name, const std::vector<double>& ratios) {
    const tavrin::bench::Spread rounds = tavrin::bench::spread(ratios);
    std::printf("%-52s %.2f / %.2f / %.2f (min / median / max, goal 0.9)\n", name, rounds.min, rounds.median,
                rounds.max);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tavrin::bench::setProgramName("net_throughput");
    // The layer's threads: the main thread, which both ends share, and each end's I/O thread.
    const pid_t mainThread = tavrin::bench::callingThread();
    std::set<pid_t> threads = tavrin::bench::currentThreads();
    Network sending;
    const pid_t sendingIo = tavrin::bench::threadStartedSince(threads);
    threads = tavrin::bench::currentThreads();
    Network receiving;
    const pid_t receivingIo = tavrin::bench::threadStartedSince(threads);
    const std::array<pid_t, 3> layerThreadIds{mainThread, sendingIo, receivingIo};
    using tavrin::bench::threadActivity;
    std::vector<ThreadRounds> tlsThreads{{"raw OpenSSL, writing thread", {}},
                                         {"raw OpenSSL, reading thread", {}},
                                         {"layer, main thread (both ends)", {}},
                                         {"layer, sending I/O thread", {}},
                                         {"layer, receiving I/O thread", {}}};
    Parameters tcp = Parameters::tcp();
    tcp.setNoDelay(true);
    const Parameters tls = tavrin::bench::benchTlsParameters();

    Series bare, rawTls, plain, secured, plainOneAtATime, securedOneAtATime;
    std::vector<double> plainRatios, securedRatios, plainOneRatios, securedOneRatios, floorPerGiB;
    // Rounds interleaved, so that a busy moment of the machine hits every row alike; each ratio is taken
    // within its round and the median of those ratios reported.
    for (int round = 0; round < kRounds; ++round) {
        bare.add(measured([] { return bareAsio(); }));
        tavrin::bench::RawTlsPair::StreamThreads rawThreads;
        rawTls.add(measured([&] {
            tavrin::bench::RawTlsPair pair;
            return megabytesPerSecond(qint64(pair.stream(kTotal, kChunk, &rawThreads) * 1e9));
        }));
        tlsThreads[0].rounds.push_back(rawThreads.writer);
        tlsThreads[1].rounds.push_back(rawThreads.reader);
        Delivery delivery;
        plain.add(measured([&] { return throughLayer(sending, receiving, tcp, kSendsInFlight, delivery); }),
                  delivery);
        std::array<tavrin::bench::ThreadActivity, 3> layerBefore;
        for (std::size_t i = 0; i < layerThreadIds.size(); ++i) {
            layerBefore[i] = threadActivity(layerThreadIds[i]);
        }
        secured.add(measured([&] { return throughLayer(sending, receiving, tls, kSendsInFlight, delivery); }),
                    delivery);
        for (std::size_t i = 0; i < layerThreadIds.size(); ++i) {
            tlsThreads[2 + i].rounds.push_back(threadActivity(layerThreadIds[i]).since(layerBefore[i]));
        }
        plainOneAtATime.add(measured([&] { return throughLayer(sending, receiving, tcp, 1, delivery); }),
                            delivery);
        securedOneAtATime.add(measured([&] { return throughLayer(sending, receiving, tls, 1, delivery); }),
                              delivery);
        floorPerGiB.push_back(tavrin::bench::aesGcmSealAndOpenSeconds(1LL << 30));

        plainRatios.push_back(plain.rates.back() / bare.rates.back());
        securedRatios.push_back(secured.rates.back() / rawTls.rates.back());
        plainOneRatios.push_back(plainOneAtATime.rates.back() / bare.rates.back());
        securedOneRatios.push_back(securedOneAtATime.rates.back() / rawTls.rates.back());
    }
    std::printf("%lld MiB in %lld KiB writes over loopback, each end on its own thread, %d rounds (medians)\n",
                kTotal >> 20, kChunk >> 10, kRounds);
    const auto row = [](const char* name, const Series& series) {
        std::printf("%-44s %6.0f MB/s  %5.2f CPU s/GiB (both ends)", name, median(series.rates),
                    median(series.cpu));
        if (const Delivery& delivery = series.medianDelivery(); delivery.handOffsPerGiB > 0) {
            std::printf("  %6.0f hand-offs/GiB, hand-off to reader %.0f us median, %.0f us p99",
                        delivery.handOffsPerGiB, delivery.medianMicroseconds, delivery.p99Microseconds);
        }
        std::printf("\n");
    };
    row("bare Asio sockets", bare);
    row("raw OpenSSL TLS 1.2 PSK, blocking", rawTls);
    row("layer, plain TCP", plain);
    row("layer, TLS-PSK AES-GCM", secured);
    row("layer, plain TCP, one receive at a time", plainOneAtATime);
    row("layer, TLS, one receive at a time", securedOneAtATime);
    std::printf("%-44s %13s  %5.2f CPU s/GiB (floor)\n", "AES-128-GCM seal + open on one core", "",
                median(floorPerGiB));
    printThreads("TLS rows' threads, per GiB (medians of rounds):", tlsThreads);
    printRatios("plain through the layer / bare Asio:", plainRatios);
    printRatios("TLS through the layer / raw OpenSSL TLS:", securedRatios);
    printRatios("  one receive at a time, plain / bare Asio:", plainOneRatios);
    printRatios("  one receive at a time, TLS / raw OpenSSL TLS:", securedOneRatios);
    return 0;
}
