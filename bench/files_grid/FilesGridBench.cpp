// The Files tab over a library of 10,000 files of mixed kinds (JPEG and PNG pictures, PDFs, texts,
// MPEG-4 videos), on the tab's own Qt Quick items under a display (`xvfb-run -a files_grid`). Each round:
//  A. A fresh tab (empty thumbnail caches) scrolls from the newest row at the bottom to the oldest at
//     the top at an even speed over SECONDS (the content offset set each turn of the event loop, after a
//     short real drag that lets the grid leave the bottom). CPU time of the GUI and render threads per
//     frame drawn, as a ratio of a frame's 1/60 s (goal: at most 0.5); the thumbnails the renderer made
//     per second of the scroll; the growth of resident memory over the scroll (goal: at most 64 MiB).
//  B. The thumbnail benchmark's measure of the same pipeline: 400 of the library's files, spread over
//     all of it, at once through the provider's prepare() (four at a time) with empty caches, in
//     thumbnails made per second.
//  C. A drag: the newest file held and moved by the mouse, one move a frame, on a fresh tab over the
//     whole library and on one over a library of ten files (the baseline). CPU time of the GUI thread
//     in the delivery of each move (the lift, the grid and what QML binds to them; the frames drawn
//     between the moves are not counted), as a ratio of a frame's 1/60 s (goal: at most 0.1).
// Rounds alternate A, B, C, A, B, C; the grid's rate is reported beside B's, and the drag's cost at
// FILES beside ten files', with the medians of the per-round ratios. The files are a few originals of
// each kind hard-linked under 10,000 names, and a text each.
//
//     files_grid [FILES] [SECONDS] [ROUNDS]    (10000, 60 and 3 by default)

#include "CpuTime.h"
#include "FilesTabScreen.h"
#include "LinkBench.h"
#include "Median.h"
#include "PhotoLibraryFill.h"
#include "SampleFiles.h"
#include "ThumbnailPipeline.h"
#include "WindowBench.h"
#include "app/ScreenPlugins.h"
#include "files/FileLibraryStore.h"
#include "files/thumbnails/ThumbnailMemoryCache.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

using namespace tavrin;
using bench::FilesTabScreen;
using bench::median;
using bench::residentMiB;
using bench::runFor;
using bench::sendMouse;
using bench::waitUntil;

constexpr int kVariants = 8;
constexpr int kBaselineFiles = 400;
constexpr int kDragBaselineFiles = 10;
constexpr int kDragMoves = 150;

// The originals of one kind, and how many of every 20 files are of that kind.
struct Kind {
    const char* suffix;
    int share;
    std::function<bool(const QString& path, int variant)> write;
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all{
        {"jpg", 5, [](const QString& path, int variant) { return bench::photoLikePicture({1600, 1200}, variant).save(path, "JPEG", 85); }},
        {"png", 3, [](const QString& path, int variant) { return bench::photoLikePicture({800, 600}, variant).save(path, "PNG"); }},
        {"pdf", 4, [](const QString& path, int variant) { return files::samples::writePdf(path, 1 + variant % 3); }},
        {"mp4", 3,
         [](const QString& path, int variant) {
             return files::samples::writeMp4(path, {640, 360}, QColor::fromHsv((variant * 45) % 360, 200, 200), 25);
         }},
        {"txt", 5, {}},
    };
    return all;
}

bool writeText(const QString& path, int index) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray text = QByteArrayLiteral("Notes ") + QByteArray::number(index) + "\n\n";
    for (int line = 0; line < 20 + index % 30; ++line) {
        text += "Line " + QByteArray::number(line + 1) + " of the notes numbered " + QByteArray::number(index) + ".\n";
    }
    return file.write(text) == text.size();
}

bool hardLink(const QString& original, const QString& path) {
    return ::link(QFile::encodeName(original).constData(), QFile::encodeName(path).constData()) == 0;
}

// Writes `count` files into `documents`: in every 20, each kind's share, its originals taken in turn.
void writeLibrary(const QString& documents, const QString& originals, int count) {
    QDir().mkpath(documents);
    QDir().mkpath(originals);
    std::vector<QString> kindOf;
    for (const Kind& kind : kinds()) {
        for (int variant = 0; kind.write && variant < kVariants; ++variant) {
            const QString path = QStringLiteral("%1/%2-%3.%4").arg(originals).arg(QLatin1String(kind.suffix)).arg(variant).arg(QLatin1String(kind.suffix));
            if (!kind.write(path, variant)) {
                bench::fail("cannot write the originals");
            }
        }
        for (int share = 0; share < kind.share; ++share) {
            kindOf.push_back(QLatin1String(kind.suffix));
        }
    }
    for (int index = 0; index < count; ++index) {
        const QString& suffix = kindOf[std::size_t(index) % kindOf.size()];
        const QString path = QStringLiteral("%1/file-%2.%3").arg(documents).arg(index, 5, 10, QLatin1Char('0')).arg(suffix);
        const bool written =
            suffix == QLatin1String("txt")
                ? writeText(path, index)
                : hardLink(QStringLiteral("%1/%2-%3.%2").arg(originals, suffix).arg(index / int(kindOf.size()) % kVariants), path);
        if (!written && !QFile::exists(path)) {
            bench::fail("cannot write the library");
        }
    }
}

// One scroll of a fresh tab.
struct Scroll {
    bench::FrameCost frames;
    int made = 0;
    double seconds = 0;
    double growthMiB = 0;
};

Scroll scrollThrough(bench::ScreenRuntime& runtime, const AppContainer& container, const QString& thumbnails,
                     link::TavrinLink& desk, int files, double seconds) {
    FilesTabScreen tab(runtime, container, thumbnails, desk);
    tab.window().show();
    waitUntil([&] { return tab.screen().ready() && int(tab.screen().entries().size()) == files; }, 120);
    if (int(tab.screen().entries().size()) != files) {
        bench::fail("the grid does not show every file");
    }
    runFor(1.0);
    QQuickWindow& window = tab.window();
    auto& view = tab.grid().view();

    // A short drag down, so the grid no longer keeps to its newest row.
    sendMouse(window, QEvent::MouseButtonPress, QPointF(196, 300));
    for (int step = 1; step <= 6; ++step) {
        runFor(1.0 / 60);
        sendMouse(window, QEvent::MouseMove, QPointF(196, 300 + step * 12));
    }
    runFor(0.1);
    sendMouse(window, QEvent::MouseButtonRelease, QPointF(196, 372));
    waitUntil([&] { return !view.isDecelerating() && !view.isTracking(); }, 5);
    runFor(0.5);

    Scroll scroll;
    const double from = view.contentOffset().y();
    const double to = view.minimumOffsetY();
    const int madeBefore = tab.thumbnailsMade();
    const double rssBefore = residentMiB();
    QElapsedTimer timer;
    scroll.frames = bench::measureFrames(window, [&] {
        timer.start();
        for (double share = 0; share < 1;) {
            share = std::min(1.0, double(timer.nsecsElapsed()) / 1e9 / seconds);
            view.setContentOffset({0, from + (to - from) * share});
            runFor(1.0 / 120);
        }
    });
    scroll.seconds = double(timer.nsecsElapsed()) / 1e9;
    scroll.made = tab.thumbnailsMade() - madeBefore;
    scroll.growthMiB = residentMiB() - rssBefore;
    // The provider outlives the generations it started.
    waitUntil([&] { return tab.thumbnails().generationsInFlight() == 0; }, 600);
    bench::finish(tab.thumbnails().diskCache().idle());
    return scroll;
}

// GUI-thread CPU seconds per move of a drag of the newest file on a fresh tab over `files` files: held,
// then moved up a point and a half a frame (toward neither edge nor the bottom), then let go.
double dragCostPerMove(bench::ScreenRuntime& runtime, const AppContainer& container, const QString& thumbnails,
                       link::TavrinLink& desk, int files) {
    FilesTabScreen tab(runtime, container, thumbnails, desk);
    tab.window().show();
    waitUntil([&] { return tab.screen().ready() && int(tab.screen().entries().size()) == files; }, 120);
    runFor(1.0);
    QQuickWindow& window = tab.window();
    const auto newest = tab.grid().iconFrame(tab.screen().entries().back().id);
    if (!newest) {
        bench::fail("the newest file is not on screen");
    }
    const QPointF start = newest->center();
    sendMouse(window, QEvent::MouseButtonPress, start);
    runFor(0.6);
    if (!tab.screen().lift().lift()) {
        bench::fail("the hold lifted nothing");
    }
    double cpu = 0;
    for (int move = 1; move <= kDragMoves; ++move) {
        const double before = bench::callingThreadCpuSeconds();
        sendMouse(window, QEvent::MouseMove, start - QPointF(0, move * 1.5));
        cpu += bench::callingThreadCpuSeconds() - before;
        runFor(1.0 / 60);
    }
    sendMouse(window, QEvent::MouseButtonRelease, start - QPointF(0, kDragMoves * 1.5));
    runFor(1.0);
    waitUntil([&] { return tab.thumbnails().generationsInFlight() == 0; }, 600);
    bench::finish(tab.thumbnails().diskCache().idle());
    return cpu / kDragMoves;
}

} // namespace

int main(int argc, char** argv) {
    const auto app = bench::startWindowBench(argc, argv, "files_grid");
    if (!app) {
        return 2;
    }
    const int files = argc > 1 ? std::max(100, std::atoi(argv[1])) : 10000;
    const double seconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 60.0;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

    QTemporaryDir work;
    const auto container = AppContainer::open(work.filePath(QStringLiteral("container")));
    if (!container) {
        bench::fail("cannot make a container");
    }
    QElapsedTimer writing;
    writing.start();
    writeLibrary(files::FileLibraryStore::Locations::of(*container).documents, work.filePath(QStringLiteral("originals")),
                 files);
    std::printf("wrote %d files in %.1f s\n", files, double(writing.nsecsElapsed()) / 1e9);
    const auto few = AppContainer::open(work.filePath(QStringLiteral("few")));
    if (!few) {
        bench::fail("cannot make a container");
    }
    writeLibrary(files::FileLibraryStore::Locations::of(*few).documents, work.filePath(QStringLiteral("few-originals")),
                 kDragBaselineFiles);
    const std::vector<files::TavrinFileEntry> entries = bench::listing(*container);
    std::vector<files::TavrinFileEntry> spread;
    for (std::size_t index = 0; index < entries.size(); index += std::max<std::size_t>(1, entries.size() / kBaselineFiles)) {
        spread.push_back(entries[index]);
    }

    bench::LoopbackLinks links;
    links.connect();
    bench::ScreenRuntime runtime;

    std::vector<double> frameRatios, gridRates, baselineRates, rateRatios, growth, dragShares, dragRatios;
    for (int round = 0; round < rounds; ++round) {
        const Scroll scroll = scrollThrough(runtime, *container, work.filePath(QStringLiteral("grid-%1").arg(round)),
                                            links.phone(), files, seconds);
        const double baselineMs = bench::prepareAll(*container, spread, bench::kPhoneScale,
                                                    work.filePath(QStringLiteral("baseline-%1").arg(round)));
        const double gridRate = scroll.made / scroll.seconds;
        const double baselineRate = double(spread.size()) / (baselineMs / 1000);
        frameRatios.push_back(scroll.frames.perFrameRatio());
        gridRates.push_back(gridRate);
        baselineRates.push_back(baselineRate);
        rateRatios.push_back(gridRate / baselineRate);
        growth.push_back(scroll.growthMiB);
        const double dragMany = dragCostPerMove(runtime, *container, work.filePath(QStringLiteral("drag-%1").arg(round)),
                                                links.phone(), files);
        const double dragFew = dragCostPerMove(runtime, *few, work.filePath(QStringLiteral("drag-few-%1").arg(round)),
                                               links.phone(), kDragBaselineFiles);
        dragShares.push_back(dragMany * 60);
        dragRatios.push_back(dragMany / dragFew);
        std::printf("  round %d: scroll %d frames in %.1f s, %.3f; grid made %d thumbnails, %.1f/s; "
                    "prepare() %.1f/s; RSS %+.1f MiB; a drag move %.3f ms (%d files: %.3f ms)\n",
                    round + 1, scroll.frames.frames, scroll.seconds, scroll.frames.perFrameRatio(), scroll.made,
                    gridRate, baselineRate, scroll.growthMiB, dragMany * 1000, kDragBaselineFiles, dragFew * 1000);
    }
    std::printf("Files grid of %d files scrolled through in %.0f s, median of %d rounds\n", files, seconds, rounds);
    std::printf("  CPU of GUI + render threads per frame / (1/60 s): %.3f (goal <= 0.5)\n", median(frameRatios));
    std::printf("  thumbnails made: grid %.1f/s, the thumbnail pipeline's prepare() %.1f/s; "
                "median of the rounds' ratios %.2f\n",
                median(gridRates), median(baselineRates), median(rateRatios));
    std::printf("  resident memory growth over the scroll: %.1f MiB (goal <= 64; the thumbnail cache holds %lld MiB)\n",
                median(growth), static_cast<long long>(files::ThumbnailMemoryCache::kCostLimit / (1024 * 1024)));
    std::printf("  GUI-thread CPU of a drag move / (1/60 s): %.3f (goal <= 0.1); median of the rounds' ratios to "
                "a library of %d files %.2f\n",
                median(dragShares), kDragBaselineFiles, median(dragRatios));
    return 0;
}
