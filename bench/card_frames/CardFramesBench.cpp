// Transfer cards in flight over a tab, on the real Qt Quick items under a display (`xvfb-run -a
// card_frames`): 24 arriving photo cards floating and hopping at the left edge under the overlay's one
// shadow, against one card, in interleaved rounds (A, B, A, B). Reported: the CPU time of the GUI and
// render threads per frame drawn, as a ratio of a frame's 1/60 s (goal for 24 cards: at most 0.5), and
// the median of the per-round ratios of 24 cards to one.
//
//     card_frames [ROUNDS] [SECONDS]    (5 rounds of 2 s by default)

#include "Median.h"
#include "WindowBench.h"
#include "app/ScreenPlugins.h"
#include "cards/CardPictures.h"
#include "cards/PreviewOverlay.h"
#include "link/presence/TavrinFilePreview.h"
#include "outgoing/PhoneOutgoingTransfer.h"
#include "platform/animation/FrameClock.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Scheduler.h"
#include "ui/WindowFrameDriver.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace tavrin;
using bench::FrameCost;
using bench::median;
using bench::runFor;

const char* const kScene = R"(
import QtQuick
import tavrin.cards
Item {
    width: 393; height: 852
    property QtObject cards: null
    Rectangle { anchors.fill: parent; color: "black" }
    TransferCards { anchors.fill: parent; cards: parent.cards }
}
)";

QByteArray photo(int n) {
    QImage image(480, 640, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 160, 220));
    QPainter painter(&image);
    painter.fillRect(QRectF(0, 400, 480, 120), Qt::white);
    painter.end();
    return link::TavrinFilePreview::jpeg(image, 640, 98'304).value_or(QByteArray());
}

// One overlay with `count` arriving cards in its own window, drawn on the window's frame clock.
struct Screen {
    Screen(QQmlEngine& engine, Scheduler& scheduler, animation::FrameClock& frames, int count)
        : queue(outgoing::PhoneOutgoingTransfer::create(scheduler)), driver(window, frames),
          overlay({scheduler, frames, *queue, nullptr, [] { return surface::TavrinControls{}; }, pictures,
                   link::TavrinFilePreview::Edge::Left, link::Destination::Photos, {}, {}}) {
        window.resize(393, 852);
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl());
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!root) {
            std::fprintf(stderr, "card_frames: %s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        root->setParentItem(window.contentItem());
        root->setProperty("cards", QVariant::fromValue<QObject*>(&overlay));
        cards::PreviewOverlay::Inputs inputs;
        inputs.tabActive = true;
        inputs.bounds = QRectF(0, 0, 393, 852);
        inputs.bottomInset = 34;
        const double now = scheduler.clock().mediaTime();
        for (int i = 0; i < count; ++i) {
            link::PreviewArrival arrival;
            arrival.preview.id = QUuid::createUuid();
            arrival.preview.pose = {0.2 + 0.6 * i / std::max(count, 1), 0.6, 150, 0.75, 0};
            arrival.preview.releasedAt = now;
            arrival.preview.image = photo(i);
            arrival.destination = link::Destination::Photos;
            arrival.stackIndex = i;
            arrival.startsAt = now + 0.3;
            inputs.arrivals.push_back(arrival);
        }
        overlay.setInputs(inputs);
        window.show();
    }

    std::shared_ptr<outgoing::PhoneOutgoingTransfer> queue;
    cards::WorkerCardPictureReader pictures;
    QQuickWindow window;
    ui::WindowFrameDriver driver;
    cards::PreviewOverlay overlay;
    std::unique_ptr<QQuickItem> root;
};

// A window with `count` cards, let settle, then measured for `seconds`.
FrameCost round(QQmlEngine& engine, Scheduler& scheduler, int count, double seconds) {
    animation::FrameClock frames(scheduler);
    Screen screen(engine, scheduler, frames, count);
    runFor(0.5); // pictures decoded, the first frames drawn
    const FrameCost cost = bench::measureFrames(screen.window, [seconds] { runFor(seconds); });
    if (int(screen.overlay.drawn().size()) != count) {
        std::fprintf(stderr, "card_frames: %zu cards drawn, not %d\n", screen.overlay.drawn().size(), count);
        std::exit(1);
    }
    return cost;
}

} // namespace

int main(int argc, char** argv) {
    const auto app = bench::startWindowBench(argc, argv, "card_frames");
    if (!app) {
        return 2;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const double seconds = argc > 2 ? std::max(0.5, std::atof(argv[2])) : 2.0;
    QQmlEngine engine;
    SystemClock clock;
    QtScheduler scheduler(clock);
    std::vector<double> one, many, ratios;
    for (int r = 0; r < rounds; ++r) {
        const FrameCost a = round(engine, scheduler, 1, seconds);
        const FrameCost b = round(engine, scheduler, 24, seconds);
        one.push_back(a.perFrameRatio());
        many.push_back(b.perFrameRatio());
        ratios.push_back(a.perFrameRatio() > 0 ? b.perFrameRatio() / a.perFrameRatio() : 0);
        std::printf("  round %d: 1 card %.3f (%d frames), 24 cards %.3f (%d frames)\n", r + 1, a.perFrameRatio(),
                    a.frames, b.perFrameRatio(), b.frames);
    }
    std::printf("card_frames (%d rounds of %.1f s)\n", rounds, seconds);
    std::printf("  1 card:   CPU of GUI + render threads per frame / (1/60 s): %.3f\n", median(one));
    std::printf("  24 cards: CPU of GUI + render threads per frame / (1/60 s): %.3f (goal <= 0.5)\n", median(many));
    std::printf("  24 cards / 1 card, median of the rounds' ratios: %.2f\n", median(ratios));
    return 0;
}
