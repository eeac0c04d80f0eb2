// The Photos grid over a library of 100,000 assets on the real Qt Quick item, under a display
// (`xvfb-run -a gallery_grid`):
//  1. A fling: a fast upward swipe and the glide after it. CPU time of the GUI and render threads per
//     frame drawn, as a ratio of a frame's 1/60 s (goal: at most 0.5).
//  2. A scrub through the whole library: press at the right edge, slide from the bottom of the track to
//     its top and back over 4 s. The same ratio, and the growth of resident memory over the scrub.
//  3. The time from making the tab to its grid's first frame (the tab told its first frame is ready)
//     for the library with a recent-photo cache of its newest photos beside the same for an empty
//     library, in interleaved rounds (A, B, A, B), with the median of the per-round ratios.
// The grid has no thumbnail loader here: tiles draw the recent cache's pictures or none.
//
//     gallery_grid [ASSETS] [ROUNDS]    (100000 and 5 by default)

#include "CpuTime.h"
#include "Median.h"
#include "PhotoLibraryFill.h"
#include "gallery/GalleryView.h"
#include "gallery/NoGridThumbnails.h"
#include "platform/animation/FrameClock.h"
#include "platform/photostore/PhotoStore.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Scheduler.h"
#include "platform/settings/AppContainer.h"
#include "app/ScreenPlugins.h"
#include "ui/WindowFrameDriver.h"
#include "ui/services/SymbolImageProvider.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

using namespace tavrin;
using bench::median;

const char* const kScene = R"(
import QtQuick
import tavrin.collection
import tavrin.gallery
Item {
    width: 390; height: 844
    property QtObject gallery: null
    Rectangle { anchors.fill: parent; color: "black" }
    CollectionViewItem {
        id: grid
        anchors.fill: parent
        view: parent.gallery ? parent.gallery.gridView : null
        displayScale: 3
        delegate: GalleryTile {}
    }
}
)";

void runFor(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop (without spinning: it sleeps between events) until `done`, at most `limit` s.
void waitUntil(const std::function<bool()>& done, double limit = 30) {
    if (done()) {
        return;
    }
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || timer.elapsed() > limit * 1000) {
            loop.quit();
        }
    });
    check.start(5);
    loop.exec();
}

double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    return 0;
}

// CPU of the GUI thread and the scene graph's render thread, and the frames drawn, while `act` runs.
struct Cost {
    double cpu = 0;
    int frames = 0;
    double perFrameRatio() const { return frames ? cpu / frames / (1.0 / 60) : 0; }
};

Cost measure(QQuickWindow& window, const std::function<void()>& act) {
    Cost cost;
    auto counting = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { ++cost.frames; });
    const double before = bench::callingThreadCpuSeconds() + bench::namedThreadsCpuSeconds("QSGRenderThread");
    act();
    cost.cpu = bench::callingThreadCpuSeconds() + bench::namedThreadsCpuSeconds("QSGRenderThread") - before;
    QObject::disconnect(counting);
    return cost;
}

void mouse(QQuickWindow& window, QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, at, window.mapToGlobal(at.toPoint()), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

// One Photos grid in its own window over a store.
struct Screen {
    Screen(QQmlEngine& engine, Scheduler& scheduler, animation::FrameClock& frames, photostore::PhotoStore& store,
           const AppContainer& container)
        : driver(window, frames),
          gallery(gallery::GalleryView::Services{scheduler, frames, [&store] { return &store; }, container,
                                                 [&scheduler](photos::TavrinPhotos&) {
                                                     return std::make_unique<gallery::NoGridThumbnails>(scheduler);
                                                 }}) {
        window.resize(390, 844);
        gallery.setGeometry(QMarginsF(0, 100, 0, 34), QRectF(0, 0, 390, 844), 3);
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl());
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!root) {
            std::fprintf(stderr, "scene: %s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        root->setProperty("gallery", QVariant::fromValue<QObject*>(&gallery));
        root->setParentItem(window.contentItem());
    }

    QQuickWindow window;
    ui::WindowFrameDriver driver;
    gallery::GalleryView gallery;
    std::unique_ptr<QQuickItem> root;
};

std::unique_ptr<photostore::PhotoStore> openStore(const QString& folder) {
    return photostore::PhotoStore::openNow(folder, {});
}

} // namespace

int main(int argc, char** argv) {
    qputenv("LP_NUM_THREADS", qgetenv("LP_NUM_THREADS").isEmpty() ? QByteArray("2") : qgetenv("LP_NUM_THREADS"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::fprintf(stderr, "gallery_grid needs a display: run it under xvfb-run -a\n");
        return 2;
    }
    const int assets = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    QTemporaryDir work;
    const QString full = work.filePath(QStringLiteral("full/PhotoLibrary"));
    const QString empty = work.filePath(QStringLiteral("empty/PhotoLibrary"));
    for (const QString& folder : {full, empty}) {
        QDir().mkpath(folder);
        auto owner = photostore::PhotoStore::openNow(folder, {.client = photostore::Client::Owner});
        if (!owner) {
            std::fprintf(stderr, "gallery_grid: cannot make a library\n");
            return 1;
        }
        bool set = false;
        owner->setAuthorizationStatus(photostore::AccessLevel::ReadWrite, photostore::AuthorizationStatus::Authorized,
                                      [&set](auto) { set = true; });
        waitUntil([&set] { return set; });
    }
    if (!bench::fill(full, assets)) {
        std::fprintf(stderr, "gallery_grid: cannot fill the library\n");
        return 1;
    }

    SystemClock clock;
    QtScheduler scheduler(clock);
    animation::FrameClock frames(scheduler);
    QQmlEngine engine;
    engine.addImageProvider(QStringLiteral("symbol"), new ui::SymbolImageProvider); // the engine owns it

    // 1 and 2: the full library on screen.
    auto store = openStore(full);
    auto container = AppContainer::open(work.filePath(QStringLiteral("full/container")));
    if (!store || !container) {
        std::fprintf(stderr, "gallery_grid: cannot open the library\n");
        return 1;
    }
    Screen screen(engine, scheduler, frames, *store, *container);
    screen.window.show();
    waitUntil([&] { return screen.gallery.plan().showsCells && screen.gallery.grid(); });
    runFor(1.0);
    if (!screen.gallery.grid() || screen.gallery.grid()->view().numberOfItems(0) != assets) {
        std::fprintf(stderr, "gallery_grid: the grid shows %d of %d assets\n",
                     screen.gallery.grid() ? screen.gallery.grid()->view().numberOfItems(0) : 0, assets);
        return 1;
    }
    auto& view = screen.gallery.grid()->view();

    // The recent cache of the newest photos, as the grid of an earlier run left it.
    const auto& listed = screen.gallery.photos()->assets();
    QImage thumbnail(QSize(378, 378), QImage::Format_RGB32);
    thumbnail.fill(Qt::darkCyan);
    for (std::size_t i = listed.count() - std::min<std::size_t>(listed.count(), 27); i < listed.count(); ++i) {
        screen.gallery.photos()->cacheThumbnail(thumbnail, *listed[i], 378);
    }

    std::vector<double> flingRatios, scrubRatios, growth;
    for (int round = 0; round < rounds; ++round) {
        const Cost fling = measure(screen.window, [&] {
            // 30 points every 8 ms upward, released at speed; then the glide to its rest.
            for (int i = 0; i < 16; ++i) {
                const QPointF at(200, 700 - i * 30);
                mouse(screen.window, i == 0 ? QEvent::MouseButtonPress : QEvent::MouseMove, at);
                runFor(0.008);
            }
            mouse(screen.window, QEvent::MouseButtonRelease, QPointF(200, 220));
            waitUntil([&] { return !view.isDecelerating(); }, 10);
        });
        const double rssBefore = residentMiB();
        const Cost scrub = measure(screen.window, [&] {
            const double top = 100 + 4, bottom = 844 - 96 - 4;
            mouse(screen.window, QEvent::MouseButtonPress, QPointF(386, bottom - 1));
            runFor(0.15);
            for (int step = 0; step <= 120; ++step) {
                const double share = step <= 60 ? step / 60.0 : (120 - step) / 60.0;
                mouse(screen.window, QEvent::MouseMove, QPointF(386, bottom - 1 - share * (bottom - 1 - top)));
                runFor(1.0 / 30);
            }
            mouse(screen.window, QEvent::MouseButtonRelease, QPointF(386, bottom - 1));
        });
        growth.push_back(residentMiB() - rssBefore);
        flingRatios.push_back(fling.perFrameRatio());
        scrubRatios.push_back(scrub.perFrameRatio());
        std::printf("  round %d: fling %d frames %.3f; scrub %d frames %.3f; RSS %+.1f MiB\n", round + 1, fling.frames,
                    fling.perFrameRatio(), scrub.frames, scrub.perFrameRatio(), growth.back());
        screen.gallery.tiles().scrollToNewest(false);
        runFor(0.3);
    }
    std::printf("grid of %d assets, median of %d rounds\n", assets, rounds);
    std::printf("  fling: CPU of GUI + render threads per frame / (1/60 s): %.3f (goal <= 0.5)\n", median(flingRatios));
    std::printf("  scrub: CPU of GUI + render threads per frame / (1/60 s): %.3f (goal <= 0.5)\n", median(scrubRatios));
    std::printf("  scrub: resident memory growth: %.1f MiB (goal <= 64)\n", median(growth));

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
            Screen fresh(engine, scheduler, frames, *opened, which == 0 ? *container : *emptyContainer);
            // The first frame drawn with tiles: the recent cache's, before the library is fetched.
            std::optional<double> tilesDrawn;
            QObject::connect(&fresh.window, &QQuickWindow::frameSwapped, &fresh.window, [&] {
                if (!tilesDrawn && fresh.gallery.grid() && !fresh.gallery.grid()->visibleTiles().empty()) {
                    tilesDrawn = double(timer.nsecsElapsed()) / 1e6;
                }
            });
            fresh.window.show();
            waitUntil([&] { return fresh.gallery.plan().showsCells; });
            ms[which] = double(timer.nsecsElapsed()) / 1e6;
            if (which == 0 && tilesDrawn) {
                cachedDrawnMs.push_back(*tilesDrawn);
            }
        }
        fullMs.push_back(ms[0]);
        emptyMs.push_back(ms[1]);
        ratios.push_back(ms[0] / ms[1]);
    }
    std::printf("  first frame, %d assets with a recent cache: %.1f ms; empty library: %.1f ms; ratio %.2f\n", assets,
                median(fullMs), median(emptyMs), median(ratios));
    std::printf("  first frame drawn with the recent cache's tiles, before the list is fetched: %.1f ms\n",
                median(cachedDrawnMs));
    return 0;
}
