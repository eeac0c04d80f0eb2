// Thumbnails of 200 mixed files (12-megapixel images, PDFs, videos) at display scale 3: cold (nothing
// cached) and warm (a new process over the filled disk cache), one file at a time for per-file times,
// and all at once through prepare() for the whole set. Baselines measured in the same run, when
// installed: vipsthumbnail for images and PDFs, ffmpegthumbnailer for videos, each a process per file
// (so their times include a process start).
//
//     thumbnails [WORK_DIR]    (a temporary folder by default; a given one is kept)

#include "Median.h"
#include "SampleFiles.h"
#include "ThumbnailPipeline.h"
#include "files/thumbnails/ThumbnailDiskStore.h"
#include "files/thumbnails/ThumbnailProvider.h"
#include "platform/settings/AppContainer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace {

using namespace tavrin;
using namespace tavrin::files;

// The same scale goes to our provider and, multiplied by ThumbnailKey::kPointLimit, into the size
// given to the baseline programs, so both sides are asked for comparable pictures.
constexpr double kScale = 3.0;
// The four counts add up to 200, a number also written out in the printed messages; change them
// together.
constexpr int kJpegs = 90;
constexpr int kPngs = 10;
constexpr int kPdfs = 50;
constexpr int kVideos = 50;

// One row of the results. The name finds the file's times in the maps from loadEach, and the kind
// (jpeg, png, pdf or video) picks the baseline program and groups the medians. An empty baselineMs
// means the program is not installed or its run failed, which prints as a dash.
struct Sample {
    QString name;
    QString kind;
    double coldMs = 0;
    double warmMs = 0;
    std::optional<double> baselineMs;
};

// A 12-megapixel picture with enough detail not to compress to nothing.
QImage photo(int index) {
    // The image starts uninitialized; the gradient rectangle below covers every pixel before
    // anything is read from it.
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 4000, 3000);
    // The modulo keeps hues within 0 to 359. Index 10 gives 370 % 360 = 10 here and 490 % 360 =
    // 130 for the far corner, so neighbouring pictures differ.
    gradient.setColorAt(0, QColor::fromHsv((index * 37) % 360, 160, 230));
    gradient.setColorAt(1, QColor::fromHsv((index * 37 + 120) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    for (int shape = 0; shape < 40; ++shape) {
        painter.setBrush(QColor::fromHsv((index * 11 + shape * 29) % 360, 180, 200));
        // Centres wrap around the picture: index 1, shape 11 lands at x = 4420 % 4000 = 420 and y
        // = 2352. Ellipses near a border are simply clipped.
        painter.drawEllipse(QPoint((shape * 397 + index * 53) % 4000, (shape * 211 + index * 31) % 3000), 180,
                            120);
    }
    return image;
}

std::vector<Sample> writeSamples(const QString& documents) {
    std::vector<Sample> samples;
    // The file is written while the arguments of this call are evaluated, so a sample is recorded
    // only after its write succeeded. One failure ends the run, since the later lookups and
    // medians count on the full set.
    auto add = [&](const QString& name, const char* kind, bool written) {
        if (!written) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            std::exit(1);
        }
        samples.push_back({name, QString::fromLatin1(kind)});
    };
    // Both picture formats share one index: 0 to 89 become photo000.jpg to photo089.jpg, and 90 to
    // 99 become photo090.png to photo099.png.
    for (int index = 0; index < kJpegs + kPngs; ++index) {
        const bool isJpeg = index < kJpegs;
        const QString name =
            QStringLiteral("photo%1.%2").arg(index, 3, 10, QLatin1Char('0')).arg(isJpeg ? u"jpg" : u"png");
        // Quality 90 applies to JPEG; -1 leaves PNG at Qt's default.
        add(name, isJpeg ? "jpeg" : "png",
            photo(index).save(documents + u'/' + name, isJpeg ? "JPEG" : "PNG", isJpeg ? 90 : -1));
    }
    for (int index = 0; index < kPdfs; ++index) {
        const QString name = QStringLiteral("paper%1.pdf").arg(index, 3, 10, QLatin1Char('0'));
        add(name, "pdf", samples::writePdf(documents + u'/' + name, 3));
    }
    for (int index = 0; index < kVideos; ++index) {
        const QString name = QStringLiteral("clip%1.mp4").arg(index, 3, 10, QLatin1Char('0'));
        add(name, "video",
            samples::writeMp4(documents + u'/' + name, {1920, 1080},
                              QColor::fromHsv((index * 23) % 360, 200, 200), 25));
    }
    return samples;
}

// Nanoseconds divided by 1e6 keep the fraction that whole milliseconds would lose, which matters
// for short warm loads.
double milliseconds(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

// Loads every entry one after the other in a fresh process; returns each load's time by name.
std::map<QString, double> loadEach(const AppContainer& container, const std::vector<TavrinFileEntry>& entries,
                                   int& contentPictures) {
    // Each call builds its own pipeline over the same directory, so the disk cache is what links a
    // cold pass to the warm pass after it.
    bench::ThumbnailPipeline thumbnails(container, ThumbnailDiskStore::directoryIn(container.caches()));
    std::map<QString, double> times;
    contentPictures = 0;
    for (const TavrinFileEntry& entry : entries) {
        QElapsedTimer timer;
        timer.start();
        // Waiting here for the result keeps loads from overlapping, so each time belongs to one
        // file.
        const ThumbnailPtr thumbnail = bench::finish(thumbnails.provider.load({entry, kScale}));
        times[entry.name] = milliseconds(timer);
        // Counts thumbnails that are not the system icon, so a pass that is quick only because it
        // fell back to icons shows up in the final summary.
        contentPictures += thumbnail->usesSystemIcon() ? 0 : 1;
    }
    // Waits for the disk cache to go idle before the pipeline is destroyed, outside the per-file
    // times, so the next pass starts from a settled cache.
    bench::finish(thumbnails.provider.diskCache().idle());
    return times;
}

// All entries at once, four generations at a time; returns the wall time.
double prepareAll(const AppContainer& container, const std::vector<TavrinFileEntry>& entries) {
    return bench::prepareAll(container, entries, kScale, ThumbnailDiskStore::directoryIn(container.caches()));
}

// Gives the program's full path, or an empty string when it is not installed.
QString baselineProgram(const Sample& sample) {
    return QStandardPaths::findExecutable(sample.kind == QLatin1String("video")
                                              ? QStringLiteral("ffmpegthumbnailer")
                                              : QStringLiteral("vipsthumbnail"));
}

// The time of one run of `program`, or nothing when it fails.
std::optional<double> timedRun(const QString& program, const QStringList& arguments) {
    QProcess process;
    QElapsedTimer timer;
    // Started before the process, so launching it is part of the time.
    timer.start();
    process.start(program, arguments);
    // The wait gives up after 60 seconds and also fails when the program cannot start. A crash or
    // a nonzero exit code discards the time too.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return std::nullopt;
    }
    return milliseconds(timer);
}

std::optional<double> baseline(const QString& documents, const Sample& sample, const QString& output) {
    const QString program = baselineProgram(sample);
    if (program.isEmpty()) {
        return std::nullopt;
    }
    const QString input = documents + u'/' + sample.name;
    // A fractional pixel size is rounded up, as the programs are given a whole number.
    const QString size = QString::number(static_cast<int>(std::ceil(ThumbnailKey::kPointLimit * kScale)));
    return timedRun(program,
                    sample.kind == QLatin1String("video")
                        ? QStringList{QStringLiteral("-i"), input, QStringLiteral("-o"), output,
                                      QStringLiteral("-s"), size, QStringLiteral("-t"), QStringLiteral("0")}
                        : QStringList{input, QStringLiteral("-s"), size, QStringLiteral("-o"), output});
}

using tavrin::bench::median;

// What a baseline spends starting up: the median of a few runs that only print its version.
double startupMs(const QString& program) {
    const QString versionFlag = program.endsWith(QLatin1String("vipsthumbnail"))
                                    ? QStringLiteral("--vips-version")
                                    : QStringLiteral("-v");
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        // A failed run counts as 0 ms, so if all five fail, nothing is taken off the baseline.
        runs.push_back(timedRun(program, {versionFlag}).value_or(0.0));
    }
    return median(runs);
}

void clearDiskCache(const AppContainer& container) {
    QDir(ThumbnailDiskStore::directoryIn(container.caches())).removeRecursively();
}

} // namespace

int main(int argc, char** argv) {
    // The platform is chosen when QGuiApplication is constructed, so the variable must be set
    // before that. A value already set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    // Declared before the container, so the folder is removed after the container is destroyed.
    QTemporaryDir temporary;
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const auto container = AppContainer::open(work + QStringLiteral("/container"));
    if (!container) {
        std::fprintf(stderr, "cannot make a container in %s\n", qPrintable(work));
        return 1;
    }

    std::printf("writing 200 samples...\n");
    std::fflush(stdout);
    std::vector<Sample> samples = writeSamples(container->documents());
    const std::vector<TavrinFileEntry> entries = bench::listing(*container);

    // The order decides what is measured: clearing makes the first pass cold and that pass fills
    // the cache for the warm one; the second clearing does the same for the two prepareAll calls.
    clearDiskCache(*container);
    int coldContent = 0;
    int warmContent = 0;
    const auto cold = loadEach(*container, entries, coldContent);
    const auto warm = loadEach(*container, entries, warmContent);
    clearDiskCache(*container);
    const double coldAll = prepareAll(*container, entries);
    const double warmAll = prepareAll(*container, entries);

    const QString baselineOut = work + QStringLiteral("/baseline.png");
    std::printf("%-16s %-6s %10s %10s %12s %8s\n", "file", "kind", "cold ms", "warm ms", "baseline ms",
                "ratio");
    std::map<QString, std::vector<double>> coldByKind, warmByKind, baselineByKind, ratioByKind;
    for (Sample& sample : samples) {
        // at() throws for a missing name, so the listing must contain every sample written.
        sample.coldMs = cold.at(sample.name);
        sample.warmMs = warm.at(sample.name);
        sample.baselineMs = baseline(container->documents(), sample, baselineOut);
        coldByKind[sample.kind].push_back(sample.coldMs);
        warmByKind[sample.kind].push_back(sample.warmMs);
        if (sample.baselineMs) {
            baselineByKind[sample.kind].push_back(*sample.baselineMs);
            // Ratios are taken per file and their median later, which can differ from the ratio of
            // the two medians. A cold time of 30 ms against 60 ms gives 0.50.
            ratioByKind[sample.kind].push_back(sample.coldMs / *sample.baselineMs);
            std::printf("%-16s %-6s %10.2f %10.2f %12.2f %8.2f\n", qPrintable(sample.name),
                        qPrintable(sample.kind), sample.coldMs, sample.warmMs, *sample.baselineMs,
                        sample.coldMs / *sample.baselineMs);
        } else {
            std::printf("%-16s %-6s %10.2f %10.2f %12s %8s\n", qPrintable(sample.name),
                        qPrintable(sample.kind), sample.coldMs, sample.warmMs, "-", "-");
        }
    }

    std::printf(
        "\nmedians per kind (ratio = our cold time / baseline time, below 1 is faster; the baseline is a\n"
        "process per file, so the last ratio takes its start-up time, measured apart, off the baseline)\n");
    std::printf("%-6s %10s %10s %12s %8s %10s %10s %14s\n", "kind", "cold ms", "warm ms", "baseline ms",
                "ratio", "warm/cold", "start ms", "ratio no start");
    for (const auto& [kind, times] : coldByKind) {
        const double coldMedian = median(times);
        const double warmMedian = median(warmByKind[kind]);
        // Checked with contains first, because operator[] would insert an empty list for a kind
        // without baseline times.
        if (baselineByKind.contains(kind)) {
            // Any sample of the kind will do, as it only selects the program; one exists because
            // the kinds came from these samples.
            const auto sample =
                std::find_if(samples.begin(), samples.end(),
                             [&kind = kind](const Sample& each) { return each.kind == kind; });
            const double baselineMedian = median(baselineByKind[kind]);
            const double start = startupMs(baselineProgram(*sample));
            // The floor of 0.01 ms prevents a zero or negative divisor. Cold 30, baseline 50 and
            // start 40 give 30 / 10 = 3.00; a start of 55 would give 30 / 0.01 = 3000.
            std::printf("%-6s %10.2f %10.2f %12.2f %8.2f %10.3f %10.2f %14.2f\n", qPrintable(kind),
                        coldMedian, warmMedian, baselineMedian, median(ratioByKind[kind]),
                        warmMedian / coldMedian, start, coldMedian / std::max(0.01, baselineMedian - start));
        } else {
            std::printf("%-6s %10.2f %10.2f %12s %8s %10.3f %10s %14s\n", qPrintable(kind), coldMedian,
                        warmMedian, "-", "-", warmMedian / coldMedian, "-", "-");
        }
    }
    std::printf("\ncontent pictures: %d cold, %d warm of %zu files\n", coldContent, warmContent,
                entries.size());
    std::printf("all 200 through prepare (four at a time): cold %.0f ms, warm %.0f ms (warm/cold %.3f)\n",
                coldAll, warmAll, warmAll / coldAll);
    return 0;
}
