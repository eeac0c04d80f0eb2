/*
 * Checks when HeldBoost makes a brighter copy of a held picture and when it throws the result
 * away. HeldWorker stands in for the background thread: it queues the work, so a test can change
 * the hold or the picture while a boost is under way and then let it finish. A finished boost
 * reaches the main thread through the event loop, and the ready callback counts those that were
 * accepted.
 */
#include "preview/ui/HeldBoost.h"
#include "preview/PreviewExposure.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace tavrin::preview {
namespace {

// Runs the boosts only when the test says so, then lets the main thread take their results.
struct HeldWorker {
    std::vector<std::function<void()>> pending;
    int ready = 0;

    HeldBoost::Worker worker() {
        // The worker refers to this object, so each test declares it before the HeldBoost that
        // uses it.
        return [this](std::function<void()> work) { pending.push_back(std::move(work)); };
    }
    void runAll() {
        // The queue is taken out first, so work added during the run waits for the next call and
        // cannot disturb the loop.
        auto work = std::move(pending);
        pending.clear();
        for (auto& each : work) {
            each();
        }
        // Without this the results would stay queued for the main thread and boostOf() would still
        // be empty.
        QCoreApplication::processEvents();
    }
};

QImage picture(QColor color) {
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

TEST(HeldBoost, AHeldStandardPictureIsBoostedOnceOffTheMainThread) {
    HeldWorker worker;
    HeldBoost boost([&] { ++worker.ready; }, worker.worker());
    const QImage image = picture(QColor(100, 100, 100));
    boost.update(image, true);
    boost.update(image, true);
    // The second update repeats the same picture and hold, so it must not queue another boost.
    EXPECT_EQ(worker.pending.size(), 1u);
    EXPECT_FALSE(boost.boostOf(image));
    worker.runAll();
    EXPECT_EQ(worker.ready, 1);
    ASSERT_TRUE(boost.boostOf(image));
    EXPECT_GT(boost.boostOf(image)->pixelColor(0, 0).red(), 100);
    // Another picture object is not shown with this boost.
    EXPECT_FALSE(boost.boostOf(picture(QColor(100, 100, 100))));
}

TEST(HeldBoost, AResultThatComesBackAfterTheHoldOrThePictureChangedIsDropped) {
    HeldWorker worker;
    HeldBoost boost([&] { ++worker.ready; }, worker.worker());
    const QImage first = picture(Qt::gray);
    boost.update(first, true);
    boost.update(first, false); // released while the boost is made
    worker.runAll();
    EXPECT_EQ(worker.ready, 0);
    EXPECT_FALSE(boost.boostOf(first));

    const QImage second = picture(Qt::darkGray);
    boost.update(first, true);
    // The picture changes while the boost of the first is pending; only the result for the second
    // may be reported, so ready goes from 0 to 1.
    boost.update(second, true);
    worker.runAll();
    EXPECT_EQ(worker.ready, 1);
    EXPECT_FALSE(boost.boostOf(first));
    EXPECT_TRUE(boost.boostOf(second));
}

TEST(HeldBoost, HighDynamicRangeAndMissingPicturesAreNeverReRendered) {
    HeldWorker worker;
    HeldBoost boost([&] { ++worker.ready; }, worker.worker());
    // A half-float picture already counts as high dynamic range, and a null one has nothing to
    // brighten, so no work is queued for either.
    boost.update(picture(Qt::gray).convertToFormat(QImage::Format_RGBA16FPx4), true);
    boost.update(QImage(), true);
    EXPECT_TRUE(worker.pending.empty());
}

} // namespace
} // namespace tavrin::preview
