// The share sheet's idle cost, under a display (Xvfb: `xvfb-run -a share_sheet_idle`): the sheet of a
// share that waits for its desktop, its particle field drifting at 30 frames a second, in interleaved
// rounds (A: the sheet shown; B: the same process with the window hidden, so no frames): CPU per frame
// drawn over the 1/60 s budget of one display frame, the median of the rounds, beside the process's
// CPU in both. The application's own idle figure is ui_idle's.
//
//     share_sheet_idle [ROUND_SECONDS]    (2.5 by default)

#include "CpuTime.h"
#include "Median.h"
#include "ShareSheetWindow.h"
#include "platform/accessibility/Announcer.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Scheduler.h"
#include "platform/runtime/SerialExecutor.h"
#include "share/ScriptedShareLink.h"
#include "share/ShareSession.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>
#include <cstdio>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(tavrin_sharePlugin)
Q_IMPORT_QML_PLUGIN(tavrin_uiPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_previewPlugin)

namespace {

using namespace tavrin;
using tavrin::bench::median;

class Allowed final : public link::PhotoAccess {
public:
    bool hasInteractiveAccess() const override { return true; }
};

class Unanswered final : public share::ShareRequest {
public:
    void complete() override {}
    void cancel() override {}
};

void runFor(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

struct Round {
    double cpuSeconds = 0;
    double wallSeconds = 0;
    int frames = 0;
};

Round measure(QQuickWindow& window, double seconds) {
    Round round;
    auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { ++round.frames; });
    const double cpuBefore = bench::processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(seconds);
    round.cpuSeconds = bench::processCpuSeconds() - cpuBefore;
    round.wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    QObject::disconnect(connection);
    return round;
}

} // namespace

int main(int argc, char** argv) {
    // llvmpipe uses every core by default; pin it so the figures do not depend on the machine's size.
    qputenv("LP_NUM_THREADS", qgetenv("LP_NUM_THREADS").isEmpty() ? QByteArray("2") : qgetenv("LP_NUM_THREADS"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::fprintf(stderr, "share_sheet_idle needs a display: run it under xvfb-run -a\n");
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
    std::printf("the sheet waiting for its desktop, %d rounds of %.1f s each way (A: shown; B: hidden)\n", rounds,
                roundSeconds);
    std::vector<double> perFrame, perFrameOverHidden, shownCpu, hiddenCpu, rates;
    for (int r = 0; r < rounds; ++r) {
        window.show();
        runFor(0.2);
        const Round shown = measure(window, roundSeconds);
        window.hide();
        const Round hidden = measure(window, roundSeconds);
        const double frames = std::max(shown.frames, 1);
        const double hiddenRate = hidden.cpuSeconds / hidden.wallSeconds;
        perFrame.push_back(shown.cpuSeconds / frames / (1.0 / 60));
        perFrameOverHidden.push_back((shown.cpuSeconds - hiddenRate * shown.wallSeconds) / frames / (1.0 / 60));
        shownCpu.push_back(100 * shown.cpuSeconds / shown.wallSeconds);
        hiddenCpu.push_back(100 * hiddenRate);
        rates.push_back(shown.frames / shown.wallSeconds);
        std::printf("  round %d: shown %.2f %% of one core, %d frames (%.1f/s), CPU per frame %.3f of 1/60 s "
                    "(%.3f above hidden); hidden %.2f %%\n",
                    r + 1, shownCpu.back(), shown.frames, rates.back(), perFrame.back(), perFrameOverHidden.back(),
                    hiddenCpu.back());
    }
    std::printf("share sheet idle: median CPU per frame %.3f of 1/60 s (%.3f above the hidden window; goal "
                "<= 0.25), %.1f frames/s, %.2f %% of one core shown, %.2f %% hidden\n",
                median(perFrame), median(perFrameOverHidden), median(rates), median(shownCpu), median(hiddenCpu));
    session->cancel();
    runFor(0.5);
    return 0;
}
