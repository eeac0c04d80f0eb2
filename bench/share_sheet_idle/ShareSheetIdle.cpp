// The share sheet's idle cost, under a display (Xvfb: `xvfb-run -a share_sheet_idle`): the sheet of a
// share that waits for its desktop, its particle field drifting at 30 frames a second, in interleaved
// rounds (A: the sheet shown; B: a plain window of the same size with one square moved on the same
// frame clock at 30 frames a second, what any frame costs here; C: no window shown): CPU per frame
// drawn over the 1/60 s budget of one display frame, its ratio to B's, and the process's CPU in each,
// medians of the rounds. The application's own idle figure is ui_idle's.
//
//     share_sheet_idle [ROUND_SECONDS]    (2.5 by default)

#include "CpuTime.h"
#include "Median.h"
#include "WindowBench.h"
#include "ShareSheetWindow.h"
#include "platform/accessibility/Announcer.h"
#include "platform/animation/FrameClock.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Scheduler.h"
#include "platform/runtime/SerialExecutor.h"
#include "share/ScriptedShareLink.h"
#include "share/ShareSession.h"
#include "ui/FlatSurface.h"
#include "ui/WindowFrameDriver.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>
#include <cmath>
#include <cstdio>
#include <memory>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(tavrin_sharePlugin)
Q_IMPORT_QML_PLUGIN(tavrin_uiPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_previewPlugin)

namespace {

using namespace tavrin;
using tavrin::bench::median;
using tavrin::bench::runFor;

class Allowed final : public link::PhotoAccess {
public:
    bool hasInteractiveAccess() const override { return true; }
};

class Unanswered final : public share::ShareRequest {
public:
    void complete() override {}
    void cancel() override {}
};

using Round = bench::WindowRound;
using bench::measureWindow;

} // namespace

int main(int argc, char** argv) {
    const auto app = bench::startWindowBench(argc, argv, "share_sheet_idle");
    if (!app) {
        return 2;
    }
    const double roundSeconds = argc > 1 ? std::atof(argv[1]) : 2.5;
    const int rounds = std::max(2, static_cast<int>(10.0 / roundSeconds + 0.5));

    SystemClock clock;
    QtScheduler scheduler(clock);
    share::ScriptedShareLink link(scheduler);
    Allowed access;
    accessibility::Announcer announcer;
    SerialExecutor worker("share-bench");
    Unanswered request;
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("photo.jpg"));
    QImage picture(1200, 900, QImage::Format_RGB32);
    picture.fill(QColor(40, 110, 170));
    picture.save(photo, "JPEG", 90);
    const auto session = share::ShareSession::make(
        {scheduler, link, access, announcer, worker, folder.filePath(QStringLiteral("tmp"))},
        {{share::SharedItem::Kind::File, photo, std::nullopt}}, request);
    sharetool::ShareSheetWindow sheet(session, scheduler, std::nullopt);
    if (const QString problem = sheet.show(); !problem.isEmpty()) {
        std::fprintf(stderr, "the sheet: %s\n", qPrintable(problem));
        return 1;
    }
    session->start();
    // Settle: the photo loads, the card comes in, the first frames of a new window are not idle ones.
    runFor(1.5);
    QQuickWindow& window = sheet.window();

    // The plain window: one square swinging on a frame clock of its own at the sheet's rate, drawn flat as
    // the sheet is.
    animation::FrameClock plainFrames(scheduler);
    QQuickWindow plain;
    plain.resize(window.size());
    tavrin::ui::drawFlat(plain);
    const tavrin::ui::WindowFrameDriver plainDriver(plain, plainFrames);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nRectangle { width: 60; height: 60; color: \"tomato\" }", QUrl());
    std::unique_ptr<QQuickItem> square(qobject_cast<QQuickItem*>(component.create()));
    square->setParentItem(plain.contentItem());
    auto swing = plainFrames.subscribe(animation::FrameClock::kThirtyHertz, [&](double now) {
        square->setX(180 + 150 * std::sin(now));
        return true;
    });
    swing.wake();

    std::printf("the sheet waiting for its desktop, %d rounds of %.1f s each (A: the sheet; B: a plain window; "
                "C: none shown)\n",
                rounds, roundSeconds);
    const auto perFrameOf = [](const Round& round) {
        return round.cpuSeconds / std::max(round.frames, 1) / (1.0 / 60);
    };
    std::vector<double> sheetPerFrame, plainPerFrame, ratios, sheetCpu, plainCpu, hiddenCpu, rates;
    for (int r = 0; r < rounds; ++r) {
        window.show();
        runFor(0.2);
        const Round shown = measureWindow(window, roundSeconds);
        window.hide();
        plain.show();
        runFor(0.2);
        const Round plainRound = measureWindow(plain, roundSeconds);
        plain.hide();
        const Round hidden = measureWindow(window, roundSeconds);
        sheetPerFrame.push_back(perFrameOf(shown));
        plainPerFrame.push_back(perFrameOf(plainRound));
        ratios.push_back(sheetPerFrame.back() / std::max(plainPerFrame.back(), 1e-9));
        sheetCpu.push_back(100 * shown.cpuSeconds / shown.wallSeconds);
        plainCpu.push_back(100 * plainRound.cpuSeconds / plainRound.wallSeconds);
        hiddenCpu.push_back(100 * hidden.cpuSeconds / hidden.wallSeconds);
        rates.push_back(shown.frames / shown.wallSeconds);
        std::printf("  round %d: sheet %.2f %% of one core, %d frames (%.1f/s), %.3f of 1/60 s per frame; plain "
                    "window %.2f %%, %d frames, %.3f per frame; ratio %.2f; none shown %.2f %%\n",
                    r + 1, sheetCpu.back(), shown.frames, rates.back(), sheetPerFrame.back(), plainCpu.back(),
                    plainRound.frames, plainPerFrame.back(), ratios.back(), hiddenCpu.back());
    }
    std::printf("share sheet idle: median CPU per frame %.3f of 1/60 s (goal <= 0.25), %.1f frames/s, %.2f %% of "
                "one core; a plain window's frame %.3f (%.2f %%); median ratio sheet / plain %.2f; none shown "
                "%.2f %%\n",
                median(sheetPerFrame), median(rates), median(sheetCpu), median(plainPerFrame), median(plainCpu),
                median(ratios), median(hiddenCpu));
    session->cancel();
    runFor(0.5);
    return 0;
}
