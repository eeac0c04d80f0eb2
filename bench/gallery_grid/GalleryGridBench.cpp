// The Photos tab over a library of 100,000 photos with real image files, on the tab's own Qt Quick
// items under a display (`xvfb-run -a gallery_grid`):
//  1. A fling: a fast upward swipe and the glide after it. CPU time of the GUI and render threads per
//     frame drawn, as a ratio of a frame's 1/60 s (goal: at most 0.5).
//  2. A scrub through the whole library: press at the right edge, slide from the bottom of the track to
//     its top and back over 4 s. The same ratio, and the growth of resident memory over the scrub, which
//     the grid's thumbnail cache holds to its cost limit (goal: at most 64 MiB).
//  3. The time from making the tab to its grid's first frame (the tab told its first frame is ready)
//     for the library with a recent-photo cache of its newest photos beside the same for an empty
//     library, in interleaved rounds (A, B, A, B), with the median of the per-round ratios.
//  4. Paging the photo viewer through 500 photos from the newest back, each page turned by a swipe
//     across the whole page and counted once it has settled (the page's spring, about 0.5 s) with its
//     photo drawn at full size, against a bare page in the same window: a Qt Quick Image decoding the
//     same original at the page's size, one after another. In interleaved rounds of 100 pages: pages
//     per second of each, the CPU of the process per page of each and the median of the per-round
//     ratios, and the growth of resident memory over all 500 pages of each.
//  5. The edge light over the library: the newest photo held and carried to the desktop's edge and back
//     twice over 3 s (the edge's light and ripple, the tiles it reaches, the held photo's dimmed tile and
//     the peer's live preview change on every frame), against the same over a library of 30 photos, in
//     interleaved rounds (A, B, A, B): the GUI and render threads' CPU per frame as a share of 1/60 s
//     (goal: at most 0.5), and the median of the per-round ratios. Then one photo added to each: the GUI
//     thread's CPU from the addition until the grid lists it and has drawn (goal: at most one frame,
//     1/60 s), and the median of the per-round ratios.
//  6. One photo received by each, as it arrives: the reception announced (the tab holds library changes
//     back), the photo saved into the library, confirmed by its identifier while held (as its landing
//     does), and the hold let go with the last item saved. The GUI thread's CPU for the held change, for
//     the confirmation until the grid lists the photo and has drawn, and for the release until the list
//     is the library's own and has drawn (goal: the confirmation and the release each at most 1/60 s),
//     against the same over 30 photos in the same interleaved rounds, with the median of the per-round
//     ratios.
// The originals are 16 JPEG pictures of 2048 x 1536, each hard-linked as the file of every 16th photo.
//
//     gallery_grid [ASSETS] [ROUNDS] [arrivals]    (100000 and 5 by default; "arrivals": 5 and 6 only)

#include "CpuTime.h"
#include "LinkBench.h"
#include "Median.h"
#include "PhotoLibraryFill.h"
#include "PhotosTabScreen.h"
#include "WindowBench.h"
#include "app/ScreenPlugins.h"
#include "gallery/GridThumbnails.h"
#include "gallery/LibraryUpdateHold.h"
#include "photos/IdentifierBox.h"
#include "photos/TavrinPhotos.h"
#include "platform/photostore/PhotoStore.h"
#include "platform/settings/AppContainer.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>

namespace {

using namespace tavrin;
using bench::median;

using bench::FrameCost;
using bench::PhotosTabScreen;
using bench::residentMiB;
using bench::runFor;
using bench::sendMouse;
using bench::waitUntil;

constexpr int kPagedPhotos = 500;

// The bare page of the viewer's baseline: the original decoded at the page's size by a Qt Quick Image,
// without the pixmap cache, over the whole window.
const char* const kBarePage = R"(
import QtQuick
Rectangle {
    width: 390; height: 844
    color: "black"
    property alias source: photo.source
    readonly property bool ready: photo.status === Image.Ready
    Image {
        id: photo
        anchors.centerIn: parent
        width: 390; height: 292.5
        sourceSize: Qt.size(1170, 877)
        asynchronous: true
        cache: false
    }
}
)";

std::unique_ptr<photostore::PhotoStore> openStore(const QString& folder) {
    return photostore::PhotoStore::openNow(folder, {});
}

// The viewer's page shows its photo at the page's size.
bool pageShown(viewer::ViewerPager& pager, std::size_t index) {
    auto* page = pager.current();
    return pager.currentIndex() == index && page && page->canvas()->image().width() >= 1000;
}

// Opens the viewer with a tap on the newest photo's tile; the seconds until its photo shows.
double openNewest(PhotosTabScreen& screen) {
    gallery::GalleryView& gallery = screen.gallery();
    const photos::PhotoAssets assets = gallery.photos()->assets();
    const std::size_t newest = assets.count() - 1;
    const auto tile = gallery.tiles().frame(assets[newest]->localIdentifier, QRectF(QPointF(0, 0), PhotosTabScreen::kWindow));
    if (!tile) {
        bench::fail("the newest photo has no tile on screen");
    }
    QElapsedTimer timer;
    timer.start();
    sendMouse(screen.window(), QEvent::MouseButtonPress, tile->center());
    runFor(0.05);
    sendMouse(screen.window(), QEvent::MouseButtonRelease, tile->center());
    waitUntil([&] { return pageShown(screen.tab()->pager(), newest); }, 60);
    return double(timer.nsecsElapsed()) / 1e9;
}

// Pages per second, and the CPU of the whole process (decoding threads too) per page, in ms.
struct Paging {
    double rate = 0;
    double cpuMs = 0;
};

// Turns `count` pages back toward older photos.
Paging pageViewer(PhotosTabScreen& screen, int count) {
    viewer::ViewerPager& pager = screen.tab()->pager();
    const double stride = PhotosTabScreen::kWindow.width() + viewer::ViewerPager::kSpacing;
    const double cpuBefore = bench::processCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    for (int page = 0; page < count; ++page) {
        const std::size_t to = pager.currentIndex() - 1;
        pager.swipe(stride - 1);
        pager.endSwipe(stride - 1, 600);
        waitUntil([&] { return pageShown(pager, to); }, 10);
        bool drawn = false;
        auto swapped = QObject::connect(&screen.window(), &QQuickWindow::frameSwapped, [&drawn] { drawn = true; });
        screen.window().update();
        waitUntil([&drawn] { return drawn; }, 2);
        QObject::disconnect(swapped);
    }
    return {count / (double(timer.nsecsElapsed()) / 1e9), (bench::processCpuSeconds() - cpuBefore) * 1000 / count};
}

// Shows `count` originals one after another on the bare page.
Paging pageBare(QQuickItem& bare, QQuickWindow& window, const std::vector<QString>& originals, int first, int count) {
    const double cpuBefore = bench::processCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    for (int page = 0; page < count; ++page) {
        const QString& original = originals[std::size_t(first + page) % originals.size()];
        bare.setProperty("source", QUrl::fromLocalFile(original));
        waitUntil([&bare] { return bare.property("ready").toBool(); }, 10);
        bool drawn = false;
        auto swapped = QObject::connect(&window, &QQuickWindow::frameSwapped, [&drawn] { drawn = true; });
        window.update();
        waitUntil([&drawn] { return drawn; }, 2);
        QObject::disconnect(swapped);
        bare.setProperty("source", QUrl());
    }
    return {count / (double(timer.nsecsElapsed()) / 1e9), (bench::processCpuSeconds() - cpuBefore) * 1000 / count};
}

// The newest photo's tile in the window, or none.
std::optional<QPointF> newestTile(PhotosTabScreen& screen) {
    const photos::PhotoAssets assets = screen.gallery().photos()->assets();
    if (assets.isEmpty()) {
        return std::nullopt;
    }
    const auto tile = screen.gallery().tiles().frame(assets[assets.count() - 1]->localIdentifier,
                                                     QRectF(QPointF(0, 0), PhotosTabScreen::kWindow));
    return tile ? std::optional(tile->center()) : std::nullopt;
}

// The newest photo held, carried to the desktop's edge and back twice over 3 s, then let go on its tile,
// where nothing takes it: it flies home.
FrameCost edgeLightRound(PhotosTabScreen& screen) {
    const auto tile = newestTile(screen);
    if (!tile) {
        bench::fail("the newest photo has no tile on screen");
    }
    QQuickWindow& window = screen.window();
    const FrameCost cost = bench::measureFrames(window, [&] {
        sendMouse(window, QEvent::MouseButtonPress, *tile);
        runFor(0.6);
        constexpr int kSteps = 180;
        for (int step = 0; step <= kSteps; ++step) {
            const double away = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * 2 * step /
                                                     kSteps); // 0 at the tile, 1 near the edge
            sendMouse(window, QEvent::MouseMove, QPointF(tile->x() - away * (tile->x() - 30), tile->y()));
            runFor(1.0 / 60);
        }
        sendMouse(window, QEvent::MouseButtonRelease, *tile);
        waitUntil([&] { return !screen.tab()->controller().lift(); }, 10);
        runFor(0.3);
    });
    return cost;
}

// One photo added to the library: the GUI thread's CPU until the grid lists it and has drawn.
double addOnePhoto(PhotosTabScreen& screen, photostore::PhotoStore& store, const QByteArray& png) {
    auto& view = screen.gallery().grid()->view();
    const int before = view.numberOfItems(0);
    const double cpu = bench::callingThreadCpuSeconds();
    store.performChanges(
        [png](photostore::ChangeRequest& request) {
            request.createAssetFromData(photostore::ResourceType::Photo, png);
        },
        [](std::optional<photostore::PhotoError>) {});
    waitUntil([&] { return view.numberOfItems(0) == before + 1; }, 30);
    bench::drawOnce(screen.window());
    return bench::callingThreadCpuSeconds() - cpu;
}

// Tells when the library has told its observers of a change; added after the tab's model, so the model
// has heard by then.
class ChangeNotices final : public photostore::ChangeObserver {
public:
    explicit ChangeNotices(photostore::PhotoStore& store) : store_(store) { store_.addObserver(*this); }
    ~ChangeNotices() { store_.removeObserver(*this); }
    void photoLibraryDidChange(const photostore::PhotoChange&) override { ++count; }
    int count = 0;

private:
    photostore::PhotoStore& store_;
};

// The GUI thread's CPU, in ms, of the steps of one received photo.
struct Reception {
    double held = 0;
    double confirmed = 0;
    double released = 0;
};

Task<> runToEnd(Task<> task, bool& done) {
    co_await std::move(task);
    done = true;
}

Reception receiveOnePhoto(PhotosTabScreen& screen, photostore::PhotoStore& store, const QByteArray& png) {
    photos::TavrinPhotos& photos = *screen.gallery().photos();
    gallery::LibraryUpdateHold hold([&photos] { return &photos; });
    ChangeNotices notices(store);
    auto& view = screen.gallery().grid()->view();
    const int before = view.numberOfItems(0);
    Reception spent;

    hold.received(link::FileReception::started(std::nullopt));
    auto box = std::make_shared<photos::IdentifierBox>();
    double cpu = bench::callingThreadCpuSeconds();
    store.performChanges(
        [png, box](photostore::ChangeRequest& request) {
            box->set(request.createAssetFromData(photostore::ResourceType::Photo, png).placeholder().localIdentifier);
        },
        [](std::optional<photostore::PhotoError>) {});
    waitUntil([&] { return notices.count > 0 && photos.isSettled(); }, 30);
    spent.held = (bench::callingThreadCpuSeconds() - cpu) * 1000;
    if (view.numberOfItems(0) != before) {
        bench::fail("a held change reached the grid");
    }
    const QString id = box->get().value_or(QString());

    cpu = bench::callingThreadCpuSeconds();
    bool resolved = false;
    auto resolving = runToEnd(photos.resolveArrivals({id}), resolved);
    waitUntil([&] { return view.numberOfItems(0) == before + 1; }, 30);
    bench::drawOnce(screen.window());
    spent.confirmed = (bench::callingThreadCpuSeconds() - cpu) * 1000;
    waitUntil([&] { return resolved; }, 30); // its later attempts find the photo shown already

    cpu = bench::callingThreadCpuSeconds();
    hold.received(link::FileReception::saved(QStringLiteral("received.png"), link::Destination::Photos,
                                             id, std::nullopt, true));
    waitUntil([&] { return photos.isSettled(); }, 30);
    bench::drawOnce(screen.window());
    spent.released = (bench::callingThreadCpuSeconds() - cpu) * 1000;
    if (view.numberOfItems(0) != before + 1 || !photos.assets().contains(id)) {
        bench::fail("the received photo left the grid");
    }
    return spent;
}

} // namespace

int main(int argc, char** argv) {
    const auto app = bench::startWindowBench(argc, argv, "gallery_grid");
    if (!app) {
        return 2;
    }
    const int assets = argc > 1 ? std::max(kPagedPhotos + 1, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const bool arrivalsOnly = argc > 3 && std::strcmp(argv[3], "arrivals") == 0;

    QTemporaryDir work;
    const QString full = work.filePath(QStringLiteral("full/PhotoLibrary"));
    const QString empty = work.filePath(QStringLiteral("empty/PhotoLibrary"));
    for (const QString& folder : {full, empty}) {
        bench::makeAuthorizedLibrary(folder);
    }
    const bench::Originals originals;
    if (!bench::fill(full, assets, originals)) {
        bench::fail("cannot fill the library");
    }
    std::vector<QString> pictures;
    for (int kind = 0; kind < originals.kinds; ++kind) {
        pictures.push_back(QFileInfo(full).dir().filePath(QStringLiteral("fill-pictures/kind-%1.jpg").arg(kind)));
    }

    // The lift's desktop, for the tab's lift and viewer.
    bench::LoopbackLinks links;
    links.connect();

    bench::ScreenRuntime runtime;

    // 1, 2 and 4: the full library on screen.
    auto store = openStore(full);
    auto container = AppContainer::open(work.filePath(QStringLiteral("full/container")));
    if (!store || !container) {
        bench::fail("cannot open the library");
    }
    PhotosTabScreen screen({runtime, *store, *container, true, &links.phone()});
    screen.window().show();
    waitUntil([&] { return screen.gallery().plan().showsCells && screen.gallery().grid(); });
    runFor(1.0);
    if (!screen.gallery().grid() || screen.gallery().grid()->view().numberOfItems(0) != assets) {
        std::fprintf(stderr, "gallery_grid: the grid shows %d of %d assets\n",
                     screen.gallery().grid() ? screen.gallery().grid()->view().numberOfItems(0) : 0, assets);
        return 1;
    }
    auto& view = screen.gallery().grid()->view();
    QQuickWindow& window = screen.window();

    if (!arrivalsOnly) {
        std::vector<double> flingRatios, scrubRatios, growth;
        for (int round = 0; round < rounds; ++round) {
            const FrameCost fling = bench::measureFrames(window, [&] {
                // 30 points every 8 ms upward, released at speed; then the glide to its rest.
                for (int i = 0; i < 16; ++i) {
                    const QPointF at(200, 700 - i * 30);
                    sendMouse(window, i == 0 ? QEvent::MouseButtonPress : QEvent::MouseMove, at);
                    runFor(0.008);
                }
                sendMouse(window, QEvent::MouseButtonRelease, QPointF(200, 220));
                waitUntil([&] { return !view.isDecelerating(); }, 10);
            });
            const double rssBefore = residentMiB();
            const FrameCost scrub = bench::measureFrames(window, [&] {
                const double top = 100 + 4, bottom = 844 - 96 - 4;
                sendMouse(window, QEvent::MouseButtonPress, QPointF(386, bottom - 1));
                runFor(0.15);
                for (int step = 0; step <= 120; ++step) {
                    const double share = step <= 60 ? step / 60.0 : (120 - step) / 60.0;
                    sendMouse(window, QEvent::MouseMove, QPointF(386, bottom - 1 - share * (bottom - 1 - top)));
                    runFor(1.0 / 30);
                }
                sendMouse(window, QEvent::MouseButtonRelease, QPointF(386, bottom - 1));
            });
            growth.push_back(residentMiB() - rssBefore);
            flingRatios.push_back(fling.perFrameRatio());
            scrubRatios.push_back(scrub.perFrameRatio());
            std::printf("  round %d: fling %d frames %.3f; scrub %d frames %.3f; RSS %+.1f MiB\n", round + 1, fling.frames,
                        fling.perFrameRatio(), scrub.frames, scrub.perFrameRatio(), growth.back());
            screen.gallery().tiles().scrollToNewest(false);
            runFor(0.3);
        }
        std::printf("grid of %d photos, median of %d rounds\n", assets, rounds);
        std::printf("  fling: CPU of GUI + render threads per frame / (1/60 s): %.3f (goal <= 0.5)\n", median(flingRatios));
        std::printf("  scrub: CPU of GUI + render threads per frame / (1/60 s): %.3f (goal <= 0.5)\n", median(scrubRatios));
        std::printf("  scrub: resident memory growth: %.1f MiB (goal <= 64; the thumbnail cache holds %lld MiB)\n",
                    median(growth), static_cast<long long>(gallery::GridThumbnails::costLimit / (1024 * 1024)));

        // 4: the viewer paging back from the newest photo, against the bare page.
        QQmlComponent bareComponent(&runtime.engine);
        bareComponent.setData(kBarePage, QUrl());
        std::unique_ptr<QQuickItem> bare(qobject_cast<QQuickItem*>(bareComponent.create()));
        if (!bare) {
            bench::fail("cannot make the bare page");
        }
        bare->setZ(100);
        bare->setVisible(false);
        bare->setParentItem(window.contentItem());
        const double firstPhoto = openNewest(screen);
        runFor(0.5);
        const int pagesPerRound = kPagedPhotos / rounds;
        std::vector<double> viewerRates, bareRates, viewerCpu, bareCpu, cpuRatios;
        double viewerGrowth = 0, bareGrowth = 0;
        for (int round = 0; round < rounds; ++round) {
            double before = residentMiB();
            const Paging viewer = pageViewer(screen, pagesPerRound);
            viewerGrowth += residentMiB() - before;
            bare->setVisible(true);
            before = residentMiB();
            const Paging bareShown = pageBare(*bare, window, pictures, round * pagesPerRound, pagesPerRound);
            bareGrowth += residentMiB() - before;
            bare->setVisible(false);
            viewerRates.push_back(viewer.rate);
            bareRates.push_back(bareShown.rate);
            viewerCpu.push_back(viewer.cpuMs);
            bareCpu.push_back(bareShown.cpuMs);
            cpuRatios.push_back(viewer.cpuMs / bareShown.cpuMs);
            std::printf("  round %d: viewer %.1f pages/s, %.1f ms CPU a page; bare page %.1f pages/s, %.1f ms CPU a page\n",
                        round + 1, viewer.rate, viewer.cpuMs, bareShown.rate, bareShown.cpuMs);
        }
        std::printf("viewer paging %d photos of %d back from the newest, %d rounds\n", pagesPerRound * rounds, assets,
                    rounds);
        std::printf("  the viewer's first photo, opened just after the scrubs: %.2f s\n", firstPhoto);
        std::printf("  viewer: %.1f pages/s (each waits for the page's settle); bare page: %.1f pages/s\n",
                    median(viewerRates), median(bareRates));
        std::printf("  CPU a page: viewer %.1f ms, bare page %.1f ms; median of the rounds' ratios %.2f\n",
                    median(viewerCpu), median(bareCpu), median(cpuRatios));
        std::printf("  resident memory growth over the pages: viewer %+.1f MiB, bare page %+.1f MiB\n", viewerGrowth,
                    bareGrowth);
        screen.tab()->viewer().clear();
        runFor(0.5);
    }

    // 5: the edge light and one photo added, over the full library and over a small one.
    {
        const QString small = work.filePath(QStringLiteral("small/PhotoLibrary"));
        bench::makeAuthorizedLibrary(small);
        if (!bench::fill(small, 30, originals)) {
            bench::fail("cannot fill the small library");
        }
        auto smallStore = openStore(small);
        auto smallContainer = AppContainer::open(work.filePath(QStringLiteral("small/container")));
        PhotosTabScreen few({runtime, *smallStore, *smallContainer, true, &links.phone()});
        screen.window().hide();
        few.window().show();
        waitUntil([&] { return few.gallery().plan().showsCells && few.gallery().grid(); });
        runFor(1.0);
        few.window().hide();
        screen.window().show();
        screen.gallery().tiles().scrollToNewest(false);
        runFor(0.5);
        const QByteArray png = [] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            bench::photoLikePicture(QSize(400, 300), 3).save(&buffer, "PNG");
            return bytes;
        }();
        screen.showEdgeLight(true);
        few.showEdgeLight(true);
        std::vector<double> lightFull, lightFew, lightRatios, addFull, addFew, addRatios;
        std::vector<Reception> receivedFull, receivedFew;
        for (int round = 0; round < rounds; ++round) {
            const FrameCost a = edgeLightRound(screen);
            screen.window().hide();
            few.window().show();
            runFor(0.3);
            const FrameCost b = edgeLightRound(few);
            const double addedFew = addOnePhoto(few, *smallStore, png);
            few.window().hide();
            screen.window().show();
            runFor(0.3);
            const double addedFull = addOnePhoto(screen, *store, png);
            receivedFull.push_back(receiveOnePhoto(screen, *store, png));
            screen.window().hide();
            few.window().show();
            runFor(0.3);
            receivedFew.push_back(receiveOnePhoto(few, *smallStore, png));
            few.window().hide();
            screen.window().show();
            runFor(0.3);
            lightFull.push_back(a.perFrameRatio());
            lightFew.push_back(b.perFrameRatio());
            lightRatios.push_back(a.perFrameRatio() / b.perFrameRatio());
            addFull.push_back(addedFull * 1000);
            addFew.push_back(addedFew * 1000);
            addRatios.push_back(addedFull / addedFew);
            std::printf(
                "  round %d: edge light %d frames %.3f, over 30 photos %d frames %.3f; one photo added "
                "%.1f ms, to 30 photos %.1f ms\n",
                round + 1, a.frames, a.perFrameRatio(), b.frames, b.perFrameRatio(), addedFull * 1000,
                addedFew * 1000);
        }
        std::printf("edge light over %d photos, median of %d rounds\n", assets, rounds);
        std::printf(
            "  CPU of GUI + render threads per frame / (1/60 s): %.3f (goal <= 0.5); over 30 photos %.3f; "
            "median ratio %.2f\n",
            median(lightFull), median(lightFew), median(lightRatios));
        std::printf(
            "  one photo added: %.1f ms of GUI thread CPU (goal <= 16.7); to 30 photos %.1f ms; median "
            "ratio %.2f\n",
            median(addFull), median(addFew), median(addRatios));
        const auto reportReception = [&](const char* step, double Reception::*spent, const char* goal) {
            std::vector<double> large, fewer, ratios;
            for (std::size_t round = 0; round < receivedFull.size(); ++round) {
                large.push_back(receivedFull[round].*spent);
                fewer.push_back(receivedFew[round].*spent);
                ratios.push_back(large.back() / fewer.back());
                std::printf("    round %zu: %s %.1f ms, over 30 photos %.1f ms\n", round + 1, step, large.back(),
                            fewer.back());
            }
            std::printf("  one photo received, %s: %.1f ms of GUI thread CPU%s; over 30 photos %.1f ms; median "
                        "ratio %.2f\n",
                        step, median(large), goal, median(fewer), median(ratios));
        };
        reportReception("its held change", &Reception::held, "");
        reportReception("confirmed while held", &Reception::confirmed, " (goal <= 16.7)");
        reportReception("the hold released", &Reception::released, " (goal <= 16.7)");
        screen.showEdgeLight(false);
        few.window().hide();
        screen.window().show();
    }

    if (arrivalsOnly) {
        return 0;
    }
    // 3: time to the first frame, a full library with its recent cache against an empty one.
    runFor(0.5); // the recent cache is saved
    auto emptyContainer = AppContainer::open(work.filePath(QStringLiteral("empty/container")));
    std::vector<double> fullMs, emptyMs, ratios, cachedDrawnMs;
    for (int round = 0; round < rounds; ++round) {
        double ms[2] = {0, 0};
        for (int which = 0; which < 2; ++which) {
            auto opened = openStore(which == 0 ? full : empty);
            QElapsedTimer timer;
            timer.start();
            PhotosTabScreen fresh({runtime, *opened, which == 0 ? *container : *emptyContainer});
            // The first frame drawn with tiles: the recent cache's, before the library is fetched.
            std::optional<double> tilesDrawn;
            QObject::connect(&fresh.window(), &QQuickWindow::frameSwapped, &fresh.window(), [&] {
                if (!tilesDrawn && fresh.gallery().grid() && !fresh.gallery().grid()->visibleTiles().empty()) {
                    tilesDrawn = double(timer.nsecsElapsed()) / 1e6;
                }
            });
            fresh.window().show();
            waitUntil([&] { return fresh.gallery().plan().showsCells; });
            ms[which] = double(timer.nsecsElapsed()) / 1e6;
            if (which == 0 && tilesDrawn) {
                cachedDrawnMs.push_back(*tilesDrawn);
            }
        }
        fullMs.push_back(ms[0]);
        emptyMs.push_back(ms[1]);
        ratios.push_back(ms[0] / ms[1]);
    }
    std::printf("  first frame, %d photos with a recent cache: %.1f ms; empty library: %.1f ms; ratio %.2f\n", assets,
                median(fullMs), median(emptyMs), median(ratios));
    std::printf("  first frame drawn with the recent cache's tiles, before the list is fetched: %.1f ms\n",
                median(cachedDrawnMs));
    return 0;
}
