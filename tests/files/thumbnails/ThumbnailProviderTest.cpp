/*
 * Drives the thumbnail provider through whole loads, with a renderer that holds each picture back
 * until the test lets it go. A load is answered from memory, from disk or by a generation that
 * needs a slot to render, and loads of one key share a generation. Because the test decides when a
 * render ends, it can look at the states in between: who waits for a slot, what was started and in
 * which order, and what a cancelled load leaves behind. A test has to finish the renders it
 * started while the provider lives, or the fixture's final wait fails.
 */
#include "files/thumbnails/ThumbnailProvider.h"

#include "ThumbnailTestSupport.h"
#include "platform/runtime/Cancellation.h"

#include <QFileInfo>
#include <deque>
#include <gtest/gtest.h>

namespace tavrin::files::test {
namespace {

using tavrin::test::runEventLoopUntil;

// Member order matters here: members are destroyed in reverse, so the tasks go first, then the
// result slots they write to, then the provider, and the renderer and folder it was built on go
// last.
class ThumbnailProviderTest : public ::testing::Test {
protected:
    ~ThumbnailProviderTest() override {
        // Generations must not outlive the provider.
        EXPECT_TRUE(!provider_ || runEventLoopUntil([&] { return provider_->generationsInFlight() == 0; }));
    }

    static ThumbnailKey key(const QString& name) { return {entryNamed(name), 2.0}; }

    // Starts a load whose result lands in the returned slot.
    ThumbnailPtr& startLoad(const QString& name, bool retrySystemIcon = false, CancellationToken token = {}) {
        // A deque keeps references to its elements valid when it grows at the end, so slots
        // returned earlier survive later loads. A vector could move them while a load still has to
        // write there.
        results_.emplace_back();
        ThumbnailPtr& slot = results_.back();
        // The lambda captures nothing and takes what it needs as parameters, which are kept in the
        // coroutine's frame. Captures would live in the closure, which is gone once startLoad
        // returns.
        auto body = [](ThumbnailProvider& provider, ThumbnailKey key, bool retry, CancellationToken cancelled,
                       ThumbnailPtr& out, int& ended) -> Task<> {
            auto loading = provider.load(std::move(key), retry, std::move(cancelled));
            out = co_await loading;
            // Counted after the result is stored, so whoever sees the new count also sees the
            // result.
            ++ended;
        };
        tasks_.push_back(body(*provider_, key(name), retrySystemIcon, std::move(token), slot, ended_));
        return slot;
    }

    // Waits until enough renders have started, then compares the whole list, so a wrong order or a
    // surplus start fails too.
    bool startedAre(const QStringList& names) {
        return runEventLoopUntil([&] { return renderer_.started.size() >= names.size(); }) &&
               renderer_.started == names;
    }

    QString diskFile(const QString& name) const {
        return disk_ + QLatin1Char('/') + key(name).diskName() + QStringLiteral(".png");
    }

    tavrin::test::TestFolder folder_;
    QString disk_ = folder_.file(QStringLiteral("TavrinFileThumbnails-v1"));
    GatedRenderer renderer_;
    std::unique_ptr<ThumbnailProvider> provider_ = std::make_unique<ThumbnailProvider>(renderer_, disk_);
    std::deque<ThumbnailPtr> results_;
    // Loads that have ended, with or without a thumbnail. An empty slot alone cannot tell a load
    // that ended with nothing from one still running.
    int ended_ = 0;
    std::vector<Task<>> tasks_;
};

// A provider that goes while its generations run (the window closing) lets them end: each load still
// ends, with nothing, and the generation touches neither the provider nor its caches again.
TEST_F(ThumbnailProviderTest, LoadsEndWithNothingWhenTheProviderGoesWhileTheirGenerationRuns) {
    for (const bool rendering : {false, true}) {
        SCOPED_TRACE(rendering ? "while its picture is rendered" : "while the disk cache is read");
        provider_ = std::make_unique<ThumbnailProvider>(renderer_, disk_);
        // The count runs on across both passes, so each pass waits for one more than it found.
        const int endedBefore = ended_;
        const QString name = rendering ? QStringLiteral("rendered.png") : QStringLiteral("read.png");
        ThumbnailPtr& result = startLoad(name);
        if (rendering) {
            ASSERT_TRUE(runEventLoopUntil([&] { return renderer_.isWaiting(name); }));
        }
        // In the first pass the event loop has not run since the load was started. In the second
        // the render is held at its gate, and finishing it below resumes it after the provider is
        // gone.
        provider_.reset();
        if (rendering) {
            renderer_.finish(name);
        }
        EXPECT_TRUE(runEventLoopUntil([&] { return ended_ == endedBefore + 1; }));
        EXPECT_FALSE(result);
    }
}

TEST_F(ThumbnailProviderTest, SharesOneGenerationPerKey) {
    ThumbnailPtr& first = startLoad(QStringLiteral("a.png"));
    ThumbnailPtr& second = startLoad(QStringLiteral("a.png"));
    ASSERT_TRUE(startedAre({QStringLiteral("a.png")}));
    EXPECT_EQ(provider_->generationsInFlight(), 1);
    renderer_.finish(QStringLiteral("a.png"));
    ASSERT_TRUE(runEventLoopUntil([&] { return first && second; }));
    EXPECT_EQ(first, second);

    // Afterwards the memory cache answers.
    EXPECT_EQ(wait(provider_->load(key(QStringLiteral("a.png")))), first);
    EXPECT_EQ(renderer_.started.size(), 1);
}

TEST_F(ThumbnailProviderTest, RunsFourGenerationsAtOnceAndServesWaitersInArrivalOrder) {
    const QStringList names = {QStringLiteral("1.png"), QStringLiteral("2.png"), QStringLiteral("3.png"),
                               QStringLiteral("4.png"), QStringLiteral("5.png"), QStringLiteral("6.png")};
    for (const QString& name : names) {
        startLoad(name);
    }
    // Six loads for four slots leave two waiting.
    ASSERT_TRUE(runEventLoopUntil([&] { return provider_->slots().waiting() == 2; }));
    EXPECT_EQ(renderer_.started, names.mid(0, 4));
    EXPECT_EQ(provider_->slots().working(), 4);

    // The third ends first; its slot goes to the fifth, the longest waiter.
    renderer_.finish(QStringLiteral("3.png"));
    ASSERT_TRUE(startedAre(names.mid(0, 5)));
    // Still four: the freed slot was handed on rather than left empty.
    EXPECT_EQ(provider_->slots().working(), 4);
    renderer_.finish(QStringLiteral("1.png"));
    ASSERT_TRUE(startedAre(names));

    for (const QString& name : {QStringLiteral("2.png"), QStringLiteral("4.png"), QStringLiteral("5.png"),
                                QStringLiteral("6.png")}) {
        renderer_.finish(name);
    }
    ASSERT_TRUE(runEventLoopUntil([&] {
        return std::all_of(results_.begin(), results_.end(),
                           [](const ThumbnailPtr& result) { return result != nullptr; });
    }));
    EXPECT_EQ(provider_->slots().working(), 0);
    EXPECT_EQ(results_[4]->key().file.name, QStringLiteral("5.png"));
}

TEST_F(ThumbnailProviderTest, PrepareStartsTheLastKeyFirstAndStopsDeliveringOnceCancelled) {
    CancellationSource cancellation;
    QStringList delivered;
    bool prepared = false;
    const std::vector<ThumbnailKey> keys = {key(QStringLiteral("a.png")), key(QStringLiteral("b.png")),
                                            key(QStringLiteral("c.png"))};
    // Capturing by reference works here because the closure and the captured variables are
    // declared before the running task and so outlive it.
    auto body = [&]() -> Task<> {
        auto preparing = provider_->prepare(
            keys, [&](const ThumbnailPtr& thumbnail) { delivered.push_back(thumbnail->key().file.name); },
            cancellation.token());
        co_await preparing;
        prepared = true;
    };
    auto running = body();
    ASSERT_TRUE(startedAre({QStringLiteral("c.png"), QStringLiteral("b.png"), QStringLiteral("a.png")}));

    renderer_.finish(QStringLiteral("c.png"));
    ASSERT_TRUE(runEventLoopUntil([&] { return delivered.size() == 1; }));
    // Cancelled with one picture delivered and two still held in the renderer, so their later end
    // shows that delivery has stopped while the generations carry on.
    cancellation.cancel();
    renderer_.finish(QStringLiteral("a.png"));
    renderer_.finish(QStringLiteral("b.png"));
    ASSERT_TRUE(runEventLoopUntil([&] { return prepared; }));
    EXPECT_EQ(delivered, QStringList{QStringLiteral("c.png")});
    // The generations went on and filled the cache.
    EXPECT_NE(provider_->memoryCache().find(key(QStringLiteral("a.png"))), nullptr);
    EXPECT_NE(provider_->memoryCache().find(key(QStringLiteral("b.png"))), nullptr);
}

// A grid scrolled past thousands of files: what every load gave up before it had a slot is never
// made; what one load still wants, or what was already rendering, is made and cached as before.
TEST_F(ThumbnailProviderTest, AGenerationEveryLoadGaveUpBeforeItsSlotMakesNothing) {
    // Three ways to give up: the first file is already rendering, the fifth is still waiting for a
    // slot, and the sixth is waiting too but is asked for again before a slot comes free.
    CancellationSource rendering, passedBy, cameBack;
    ThumbnailPtr& renderedAnyway = startLoad(QStringLiteral("1.png"), false, rendering.token());
    for (const QString& name : {QStringLiteral("2.png"), QStringLiteral("3.png"), QStringLiteral("4.png")}) {
        startLoad(name);
    }
    ThumbnailPtr& given = startLoad(QStringLiteral("5.png"), false, passedBy.token());
    ThumbnailPtr& returned = startLoad(QStringLiteral("6.png"), false, cameBack.token());
    ASSERT_TRUE(runEventLoopUntil([&] { return provider_->slots().waiting() == 2; }));
    // Cancelling comes before the second load of the sixth file, so for a moment no load wants its
    // generation.
    rendering.cancel();
    passedBy.cancel();
    cameBack.cancel();
    ThumbnailPtr& again = startLoad(QStringLiteral("6.png"));

    for (const QString& name :
         {QStringLiteral("1.png"), QStringLiteral("2.png"), QStringLiteral("3.png"), QStringLiteral("4.png")}) {
        renderer_.finish(name);
    }
    ASSERT_TRUE(startedAre({QStringLiteral("1.png"), QStringLiteral("2.png"), QStringLiteral("3.png"),
                            QStringLiteral("4.png"), QStringLiteral("6.png")}));
    renderer_.finish(QStringLiteral("6.png"));
    // Six first loads and the repeated one make seven. The wait is needed before looking at the
    // fifth, whose slot is empty both before and after it ends.
    ASSERT_TRUE(runEventLoopUntil([&] { return ended_ == 7; }));
    EXPECT_EQ(given, nullptr);
    EXPECT_EQ(provider_->memoryCache().find(key(QStringLiteral("5.png"))), nullptr);
    EXPECT_NE(renderedAnyway, nullptr) << "a render under way finishes and is handed out";
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(returned, again) << "the cell that came back revived the generation";
    EXPECT_EQ(provider_->slots().working(), 0);

    // Given up and asked for again, a file is made then.
    ThumbnailPtr& later = startLoad(QStringLiteral("5.png"));
    ASSERT_TRUE(startedAre({QStringLiteral("1.png"), QStringLiteral("2.png"), QStringLiteral("3.png"),
                            QStringLiteral("4.png"), QStringLiteral("6.png"), QStringLiteral("5.png")}));
    renderer_.finish(QStringLiteral("5.png"));
    ASSERT_TRUE(runEventLoopUntil([&] { return later != nullptr; }));
}

TEST_F(ThumbnailProviderTest, MakesATypeIconAgainOnlyWhenRetriedAndJoinsARunningRetry) {
    const QString name = QStringLiteral("a.txt");
    renderer_.iconNames.insert(name);
    ThumbnailPtr& icon = startLoad(name);
    ASSERT_TRUE(startedAre({name}));
    renderer_.finish(name);
    ASSERT_TRUE(runEventLoopUntil([&] { return icon != nullptr; }));
    ASSERT_TRUE(icon->usesSystemIcon());

    EXPECT_EQ(wait(provider_->load(key(name), false)), icon);
    ThumbnailPtr& retried = startLoad(name, true);
    ThumbnailPtr& joined = startLoad(name, true);
    ThumbnailPtr& plain = startLoad(name, false);
    ASSERT_TRUE(startedAre({name, name}));
    // Checked while the second render is still held, so the plain load was answered with the old
    // icon and did not wait for the retry.
    EXPECT_EQ(plain, icon);
    renderer_.finish(name);
    ASSERT_TRUE(runEventLoopUntil([&] { return retried && joined; }));
    EXPECT_NE(retried, icon);
    EXPECT_EQ(retried, joined);
    // Five loads took two renders: the first one and a single retry shared by two loads.
    EXPECT_EQ(renderer_.started.size(), 2);
}

TEST_F(ThumbnailProviderTest, StoresContentPicturesOnDiskButNeverTypeIcons) {
    renderer_.iconNames.insert(QStringLiteral("b.txt"));
    ThumbnailPtr& content = startLoad(QStringLiteral("a.png"));
    ThumbnailPtr& icon = startLoad(QStringLiteral("b.txt"));
    ASSERT_TRUE(startedAre({QStringLiteral("a.png"), QStringLiteral("b.txt")}));
    renderer_.finish(QStringLiteral("a.png"));
    renderer_.finish(QStringLiteral("b.txt"));
    ASSERT_TRUE(runEventLoopUntil([&] { return content && icon; }));
    // A load can end before its picture is on disk, so the test waits for the disk cache to
    // settle. Without that, a missing file would prove nothing about type icons.
    wait(provider_->diskCache().idle());
    EXPECT_TRUE(QFileInfo::exists(diskFile(QStringLiteral("a.png"))));
    EXPECT_FALSE(QFileInfo::exists(diskFile(QStringLiteral("b.txt"))));

    // A new process finds the picture on disk, without rendering or a slot, even for the entry once
    // it has become unavailable.
    GatedRenderer nextRenderer;
    ThumbnailProvider next(nextRenderer, disk_);
    ThumbnailKey unavailable = key(QStringLiteral("a.png"));
    unavailable.file.isAvailable = false;
    const ThumbnailPtr fromDisk = wait(next.load(unavailable));
    EXPECT_TRUE(nextRenderer.started.isEmpty());
    EXPECT_FALSE(fromDisk->usesSystemIcon());
    // The PNG may be read back in another pixel format, and QImage counts pictures of different
    // formats as unequal, so the format is matched first.
    EXPECT_EQ(fromDisk->image().convertToFormat(QImage::Format_RGB32), content->image());
    EXPECT_EQ(next.slots().working(), 0);
}

} // namespace
} // namespace tavrin::files::test
