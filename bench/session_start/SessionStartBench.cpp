// How long starting the phone's session holds the main thread with a photo library of 100,000 assets.
// Each round interleaves three starts on the same data folder: the desktop role's (no photo library:
// the baseline), the phone's (the library opens on its worker), and a phone start that opens the
// library on the main thread as it once did (the desktop start, then PhotoStore::openNow). For the
// phone it takes the time inside LinkSession::open and the longest stall of the event loop until the
// library is attached. Ratios are against the baseline of the same round; medians of the rounds.
//
//     session_start [ASSETS] [ROUNDS]    (100000 and 7 by default)

#include "PhotoLibraryFill.h"
#include "platform/pasteboard/MemoryPasteboard.h"
#include "platform/photostore/PhotoStore.h"
#include "session/LinkSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace tavrin;
using tavrin::bench::median;

double elapsedMs(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

session::SessionOptions optionsFor(link::Role role, const QString& data) {
    return {role, false, data, std::nullopt, std::nullopt, false};
}

// The desktop role's start: everything but the phone's libraries.
double baselineStart(const QString& data) {
    pasteboard::MemoryPasteboard pasteboard;
    QElapsedTimer timer;
    timer.start();
    auto opened = session::LinkSession::open(optionsFor(link::Role::Mac, data), pasteboard);
    return opened.session ? elapsedMs(timer) : -1;
}

// The start with the library opened and read on the calling thread.
double blockingStart(const QString& data) {
    pasteboard::MemoryPasteboard pasteboard;
    QElapsedTimer timer;
    timer.start();
    auto opened = session::LinkSession::open(optionsFor(link::Role::Mac, data), pasteboard);
    auto store = photostore::PhotoStore::openNow(photostore::PhotoStore::libraryFolder(data), {});
    return opened.session && store ? elapsedMs(timer) : -1;
}

struct PhoneStart {
    double callMs = -1;
    double longestStallMs = 0;
    double readyMs = 0;
};

PhoneStart phoneStart(const QString& data) {
    pasteboard::MemoryPasteboard pasteboard;
    PhoneStart result;
    QElapsedTimer timer;
    timer.start();
    auto opened = session::LinkSession::open(optionsFor(link::Role::Phone, data), pasteboard);
    if (!opened.session) {
        return result;
    }
    result.callMs = elapsedMs(timer);
    bool failed = false;
    opened.session->onLibraryProblem([&failed](const QString&) { failed = true; });
    double last = elapsedMs(timer);
    const auto tick = [&] {
        const double now = elapsedMs(timer);
        result.longestStallMs = std::max(result.longestStallMs, now - last);
        last = now;
    };
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    ticker.start();
    while (!opened.session->librariesReady() && !failed) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    tick(); // the turn that attached the library
    result.readyMs = elapsedMs(timer);
    if (failed) {
        result.callMs = -1;
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    // Discovery stays inside the process: no daemon, no network.
    qputenv("TAVRIN_DNSSD_BACKEND", "in-process");
    QCoreApplication app(argc, argv);
    const int assets = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    QTemporaryDir work;
    const QString data = work.path();
    const QString folder = photostore::PhotoStore::libraryFolder(data);
    // Made by the store, so the schema is its own.
    if (!photostore::PhotoStore::openNow(folder, {.client = photostore::Client::Owner}) ||
        !bench::fill(folder, assets)) {
        std::fprintf(stderr, "session_start: cannot make the library\n");
        return 1;
    }
    std::vector<double> baseMs, callMs, stallMs, readyMs, blockingMs, phoneRatios, blockingRatios;
    for (int round = 0; round < rounds; ++round) {
        const double base = baselineStart(data);
        const PhoneStart phone = phoneStart(data);
        const double blocking = blockingStart(data);
        if (base < 0 || phone.callMs < 0 || blocking < 0) {
            std::fprintf(stderr, "session_start: a start failed\n");
            return 1;
        }
        const double phoneBlocked = std::max(phone.callMs, phone.longestStallMs);
        baseMs.push_back(base);
        callMs.push_back(phone.callMs);
        stallMs.push_back(phone.longestStallMs);
        readyMs.push_back(phone.readyMs);
        blockingMs.push_back(blocking);
        phoneRatios.push_back(phoneBlocked / base);
        blockingRatios.push_back(blocking / base);
    }
    std::printf("session start with %d assets, median of %d rounds\n", assets, rounds);
    std::printf("  desktop start (baseline):                      %8.1f ms\n", median(baseMs));
    std::printf("  phone start, inside LinkSession::open:         %8.1f ms\n", median(callMs));
    std::printf("  phone start, longest stall until attached:     %8.1f ms\n", median(stallMs));
    std::printf("  phone start, library attached after:           %8.1f ms\n", median(readyMs));
    std::printf("  start reading the library on the main thread:  %8.1f ms\n", median(blockingMs));
    std::printf("  ratio phone blocked / baseline:                %8.2f\n", median(phoneRatios));
    std::printf("  ratio main-thread read / baseline:             %8.2f\n", median(blockingRatios));
    return 0;
}
