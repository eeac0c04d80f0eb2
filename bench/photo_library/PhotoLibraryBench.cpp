// Opening a photo library of 100,000 assets: the store's open (catalog opened and read on its worker,
// the handler on the main thread) against a baseline in the same run, a bare SQLite read of the same
// rows into plain structs. Rounds interleave (store, baseline, store, baseline, ...); the ratio printed
// is the median of the per-round ratios. Also: how long the call blocks the main thread, against the
// blocking openNow, and the open while another connection holds the write lock.
//
//     photo_library [ASSETS] [ROUNDS]    (100000 and 7 by default)

#include "PhotoLibraryFill.h"
#include "platform/photostore/PhotoStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

using namespace tavrin;
using namespace tavrin::photostore;
using namespace tavrin::bench;

struct Row {
    qint64 sequence;
    QString identifier, name, type, key;
    qint64 created, size;
};

// The baseline: the same rows read with a fresh connection, nothing else.
double bareRead(const QString& folder, std::size_t& count) {
    QElapsedTimer timer;
    timer.start();
    sqlite3* database = nullptr;
    sqlite3_open_v2(catalogPath(folder).constData(), &database, SQLITE_OPEN_READONLY, nullptr);
    std::vector<Row> rows;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database,
                       "SELECT a.sequence, a.identifier, a.creation_ms, r.original_filename, r.type_identifier, "
                       "r.size, r.storage_key FROM assets a JOIN resources r ON r.asset = a.sequence",
                       -1, &statement, nullptr);
    const auto text = [statement](int column) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                 sqlite3_column_bytes(statement, column));
    };
    while (sqlite3_step(statement) == SQLITE_ROW) {
        rows.push_back({sqlite3_column_int64(statement, 0), text(1), text(3), text(4), text(6),
                        sqlite3_column_int64(statement, 2), sqlite3_column_int64(statement, 5)});
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    count = rows.size();
    return double(timer.nsecsElapsed()) / 1e6;
}

struct StoreOpen {
    double totalMs = 0;   // call to handler
    double blockedMs = 0; // inside the call
    std::size_t count = 0;
};

StoreOpen storeOpen(const QString& folder) {
    StoreOpen result;
    std::unique_ptr<PhotoStore> store;
    bool done = false;
    QElapsedTimer timer;
    timer.start();
    PhotoStore::open(folder, {.client = Client::Owner}, [&](std::unique_ptr<PhotoStore> opened, auto) {
        result.totalMs = double(timer.nsecsElapsed()) / 1e6;
        store = std::move(opened);
        done = true;
    });
    result.blockedMs = double(timer.nsecsElapsed()) / 1e6;
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    bool fetched = false;
    store->fetchAssets(FetchOptions{}, [&](FetchResultRef assets) {
        result.count = assets->count();
        fetched = true;
    });
    while (!fetched) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int assets = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    QTemporaryDir work;
    const QString folder = work.filePath(QStringLiteral("PhotoLibrary"));
    // Made by the store, so the schema is its own.
    if (!PhotoStore::openNow(folder, {.client = Client::Owner}) || !fill(folder, assets)) {
        std::fprintf(stderr, "photo_library: cannot make the library\n");
        return 1;
    }
    std::vector<double> storeMs, bareMs, ratios, blockedMs;
    for (int round = 0; round < rounds; ++round) {
        const StoreOpen opened = storeOpen(folder);
        std::size_t bareCount = 0;
        const double bare = bareRead(folder, bareCount);
        if (opened.count != std::size_t(assets) || bareCount != std::size_t(assets)) {
            std::fprintf(stderr, "photo_library: read %zu and %zu of %d assets\n", opened.count, bareCount, assets);
            return 1;
        }
        storeMs.push_back(opened.totalMs);
        bareMs.push_back(bare);
        blockedMs.push_back(opened.blockedMs);
        ratios.push_back(opened.totalMs / bare);
    }
    std::printf("open of %d assets, median of %d rounds\n", assets, rounds);
    std::printf("  store open (worker, to the handler): %8.1f ms\n", median(storeMs));
    std::printf("  bare SQLite read of the same rows:   %8.1f ms\n", median(bareMs));
    std::printf("  ratio store / bare (median of rounds): %.2f\n", median(ratios));
    std::printf("  main thread blocked in the call:     %8.3f ms\n", median(blockedMs));

    QElapsedTimer now;
    now.start();
    const bool openedNow = PhotoStore::openNow(folder, {.client = Client::Owner}) != nullptr;
    std::printf("  openNow (the calling thread does it all): %.1f ms%s\n", double(now.nsecsElapsed()) / 1e6,
                openedNow ? "" : " (failed)");

    // Another writer holding the library's write lock throughout.
    sqlite3* other = nullptr;
    sqlite3_open(catalogPath(folder).constData(), &other);
    exec(other, "BEGIN IMMEDIATE");
    const StoreOpen locked = storeOpen(folder);
    exec(other, "COMMIT");
    sqlite3_close(other);
    std::printf("  store open while another writer holds the lock: %.1f ms (%zu assets)\n", locked.totalMs,
                locked.count);
    return 0;
}
