// A lift of 24 photos on the Photos tab as the application puts it together, its desktop a second link
// over loopback TLS, under a display (`xvfb-run -a lift_frames`): the newest photo held, the 23 before
// it tapped into its stack, the stack dragged toward the desktop's edge and back for 2 s with a finger
// sample every 1/60 s, then let go in the middle, from where it flies home.
//  1. The CPU time of the GUI and render threads per frame drawn during the drag, as a ratio of a
//     frame's 1/60 s (goal: at most 0.5).
//  2. The drag-to-peer pose latency: from each finger sample to the desktop's decoded pose it led to,
//     against the link's bare pose latency, the same poses handed to the link itself at the same pace
//     with nothing lifted or drawn (goal: at most 2). Poses go out at most every 50 ms either way, so
//     both figures include the same wait for the link's pose interval.
// In interleaved rounds (lift, bare, lift, bare): the medians and the median of the per-round ratios.
//
//     lift_frames [ROUNDS]    (5 by default)

#include "CpuTime.h"
#include "LinkBench.h"
#include "Median.h"
#include "PhotoLibraryFill.h"
#include "PhotosTabScreen.h"
#include "WindowBench.h"
#include "app/ScreenPlugins.h"
#include "photos/TavrinPhotos.h"
#include "platform/photostore/PhotoStore.h"
#include "platform/settings/AppContainer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace {

using namespace tavrin;
using bench::median;
using bench::runFor;
using bench::waitUntil;
using Pose = link::TavrinFilePreview::Pose;

constexpr int kStack = 24;
constexpr int kSamples = 120; // 2 s at 60 Hz
constexpr double kSampleInterval = 1.0 / 60;

// The finger's place at sample `i`: from the middle of the grid to the desktop's edge and back.
QPointF finger(int i) {
    const double share = i <= kSamples / 2 ? double(i) / (kSamples / 2) : double(kSamples - i) / (kSamples / 2);
    return {200 - 170 * share, 520 - 80 * share};
}

// Milliseconds from a pose handed over to the desktop's decoded pose, for every pose that arrived.
class PoseArrivals {
public:
    explicit PoseArrivals(link::TavrinLink& desk) {
        timer_.start();
        connection_ = QObject::connect(&desk, &link::TavrinLink::remoteFilePreviewChanged, &desk, [this, &desk] {
            const auto& remote = desk.remoteFilePreview();
            if (!remote) {
                return;
            }
            const auto sent = sentAt_.find(key(remote->pose));
            if (sent != sentAt_.end() && !arrived_.count(sent->first)) {
                arrived_.insert(sent->first);
                latencies.push_back(now() - sent->second);
            }
        });
    }
    ~PoseArrivals() { QObject::disconnect(connection_); }

    // The pose that a sample at `at` ms led to; a pose seen before keeps its first time.
    void sent(const Pose& pose, double at) { sentAt_.emplace(key(pose), at); }
    double now() const { return double(timer_.nsecsElapsed()) / 1e6; }

    std::vector<double> latencies;

private:
    using Key = std::tuple<double, double, double, double, double>;
    static Key key(const Pose& pose) { return {pose.y, pose.fraction, pose.width, pose.aspect, pose.angle}; }

    QElapsedTimer timer_;
    std::map<Key, double> sentAt_;
    std::set<Key> arrived_;
    QMetaObject::Connection connection_;
};

// Waits out one sample interval from `start` ms.
void paceTo(const PoseArrivals& arrivals, double start, int sample) {
    const double due = start + sample * kSampleInterval * 1000;
    const double left = due - arrivals.now();
    if (left > 0) {
        runFor(left / 1000);
    }
}

struct LiftRound {
    bench::FrameCost cost;
    std::vector<double> latencies;
    std::vector<Pose> poses; // what the lift handed the link, sample by sample
};

// Holds the newest photo, stacks the 23 before it, drags for 2 s and lets go in the middle.
LiftRound liftRound(bench::PhotosTabScreen& screen, bench::LoopbackLinks& links) {
    gallery::GalleryView& gallery = screen.gallery();
    lift::LiftController& controller = screen.tab()->controller();
    const photos::PhotoAssets assets = gallery.photos()->assets();
    const QRectF bounds(QPointF(0, 0), bench::PhotosTabScreen::kWindow);
    const auto tileOf = [&](std::size_t index) {
        const QString id = assets[index]->localIdentifier;
        return std::pair(gallery.tiles().frame(id, bounds).value_or(QRectF()), gallery.tiles().image(id));
    };
    const std::size_t newest = assets.count() - 1;
    const auto held = tileOf(newest);
    const auto heldFrame = held.first;
    const auto heldImage = held.second;
    const auto hold = [&](gestures::GestureState state, QPointF at) {
        controller.handleHold({state, at}, assets[newest], heldImage, heldFrame, bounds);
    };
    hold(gestures::GestureState::Began, heldFrame.center());
    waitUntil([&] { return controller.canAddToStack(); }, 5);
    for (int i = 1; i < kStack; ++i) {
        const auto [frame, image] = tileOf(newest - std::size_t(i));
        controller.addToStack(assets[newest - std::size_t(i)], image, frame);
    }
    runFor(0.5); // the stack gathers, its pictures are made
    if (!controller.lift() || controller.lift()->stack.size() != std::size_t(kStack - 1)) {
        bench::fail("the lift did not take 24 photos");
    }

    LiftRound round;
    PoseArrivals arrivals(links.mac());
    round.cost = bench::measureFrames(screen.window(), [&] {
        const double start = arrivals.now();
        for (int i = 0; i <= kSamples; ++i) {
            paceTo(arrivals, start, i);
            const double at = arrivals.now();
            hold(gestures::GestureState::Changed, finger(i));
            const auto& preview = links.phone().localFilePreview();
            round.poses.push_back(preview ? preview->pose : Pose{});
            if (preview) {
                arrivals.sent(preview->pose, at);
            }
        }
    });
    hold(gestures::GestureState::Ended, finger(kSamples));
    runFor(1.5); // the stack flies home
    if (controller.lift()) {
        bench::fail("the lift did not fly home");
    }
    round.latencies = std::move(arrivals.latencies);
    return round;
}

// The same poses handed to the link at the same pace, nothing lifted.
std::vector<double> bareRound(bench::LoopbackLinks& links, const std::vector<Pose>& poses) {
    PoseArrivals arrivals(links.mac());
    const QUuid drag = QUuid::createUuid();
    const double start = arrivals.now();
    for (std::size_t i = 0; i < poses.size(); ++i) {
        paceTo(arrivals, start, int(i));
        arrivals.sent(poses[i], arrivals.now());
        links.phone().trackFilePreview(drag, poses[i]);
    }
    runFor(0.2);
    links.phone().clearFilePreview(false);
    runFor(0.3);
    return std::move(arrivals.latencies);
}

} // namespace

int main(int argc, char** argv) {
    const auto app = bench::startWindowBench(argc, argv, "lift_frames");
    if (!app) {
        return 2;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QTemporaryDir work;
    const QString library = work.filePath(QStringLiteral("PhotoLibrary"));
    bench::makeAuthorizedLibrary(library);
    if (!bench::fill(library, 60, bench::Originals{})) {
        bench::fail("cannot fill the library");
    }

    bench::LoopbackLinks links;
    links.connect();
    if (!links.phone().canPreviewFiles()) {
        bench::fail("the links negotiated no previews");
    }
    bench::ScreenRuntime runtime;
    auto store = photostore::PhotoStore::openNow(library, {});
    auto container = AppContainer::open(work.filePath(QStringLiteral("container")));
    if (!store || !container) {
        bench::fail("cannot open the library");
    }
    bench::PhotosTabScreen screen({runtime, *store, *container, true, &links.phone()});
    screen.window().show();
    waitUntil([&] { return screen.gallery().plan().showsCells && screen.gallery().grid(); });
    runFor(1.5); // the tiles' thumbnails

    std::vector<double> frameRatios, liftLatency, bareLatency, latencyRatios;
    for (int round = 0; round < rounds; ++round) {
        LiftRound lifted = liftRound(screen, links);
        const std::vector<double> bare = bareRound(links, lifted.poses);
        const double liftMs = median(lifted.latencies);
        const double bareMs = median(bare);
        frameRatios.push_back(lifted.cost.perFrameRatio());
        liftLatency.push_back(liftMs);
        bareLatency.push_back(bareMs);
        latencyRatios.push_back(bareMs > 0 ? liftMs / bareMs : 0);
        std::printf("  round %d: %d frames, %.3f; poses: lift %zu arrived, median %.2f ms; bare %zu, %.2f ms\n",
                    round + 1, lifted.cost.frames, lifted.cost.perFrameRatio(), lifted.latencies.size(), liftMs,
                    bare.size(), bareMs);
    }
    std::printf("lift of %d photos dragged for %.0f s, %d rounds\n", kStack, kSamples * kSampleInterval, rounds);
    std::printf("  CPU of GUI + render threads per frame / (1/60 s): %.3f (goal <= 0.5)\n", median(frameRatios));
    std::printf("  drag-to-peer pose latency %.2f ms; link's bare pose latency %.2f ms; median of the rounds' "
                "ratios %.2f (goal <= 2)\n",
                median(liftLatency), median(bareLatency), median(latencyRatios));
    return 0;
}
