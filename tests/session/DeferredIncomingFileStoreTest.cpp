/*
 * Checks a store that takes received files before the libraries behind it are open, and holds each
 * call until the libraries are attached, the opening fails, the caller cancels or the store is
 * destroyed. The fixture starts imports and publishes as tasks on a manual scheduler, so a test
 * can see which are still pending and decides itself when queued work runs. A recording store
 * takes the place of the libraries, and its list shows which calls were let through and in what
 * order.
 */
#include "session/DeferredIncomingFileStore.h"

#include "photos/PhotosTestSupport.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace tavrin::session::test {
namespace {

using photos::test::Outcome;

// The opened libraries: answers at once and notes what it was asked.
class RecordingStore final : public link::IncomingFileStore {
public:
    Task<std::optional<QString>> importMedia(QString path, QString name, CancellationToken) override {
        calls << QStringLiteral("import %1 %2").arg(path, name);
        co_return QStringLiteral("asset:") + name;
    }
    Task<QString> publishToLibrary(QString path, QString name, CancellationToken) override {
        calls << QStringLiteral("publish %1 %2").arg(path, name);
        co_return QStringLiteral("/Documents/") + name;
    }

    QStringList calls;
};

// Where a started call leaves its result. The list of running tasks does not hold this object, so
// a test must keep the returned pointer for as long as the call is pending.
template <class T> struct Call {
    Outcome<T> outcome;
    bool done = false;
};

class DeferredIncomingFileStoreTest : public ::testing::Test {
protected:
    template <class T> std::shared_ptr<Call<T>> start(Task<T> task) {
        auto call = std::make_shared<Call<T>>();
        running.push_back(photos::test::capture(std::move(task), call->outcome, call->done));
        return call;
    }
    auto importing(const QString& name, CancellationToken token = {}) {
        return start(deferred->importMedia(QStringLiteral("/tmp/") + name, name, std::move(token)));
    }
    auto publishing(const QString& name, CancellationToken token = {}) {
        return start(deferred->publishToLibrary(QStringLiteral("/tmp/") + name, name, std::move(token)));
    }

    ManualScheduler scheduler;
    RecordingStore libraries;
    std::unique_ptr<DeferredIncomingFileStore> deferred =
        std::make_unique<DeferredIncomingFileStore>(scheduler);
    // Declared last and so destroyed first: tasks still pending go before the store, the libraries
    // and the scheduler.
    std::vector<Task<>> running;
};

TEST_F(DeferredIncomingFileStoreTest, FilesThatArriveWhileOpeningWaitThenGoToTheLibraries) {
    const auto photo = importing(QStringLiteral("a.jpg"));
    const auto document = publishing(QStringLiteral("b.pdf"));
    // Moving the clock on must neither end the wait nor reach the libraries.
    scheduler.advance(60);
    EXPECT_FALSE(photo->done);
    EXPECT_FALSE(document->done);
    EXPECT_TRUE(libraries.calls.isEmpty());

    deferred->attach(libraries);
    // The scheduler is not run in between, so attaching has to finish the waiting calls before it
    // returns.
    ASSERT_TRUE(photo->done && document->done);
    EXPECT_EQ(photo->outcome.value, std::optional<QString>(QStringLiteral("asset:a.jpg")))
        << photo->outcome.message();
    EXPECT_EQ(document->outcome.value, QStringLiteral("/Documents/b.pdf")) << document->outcome.message();

    // Once open, calls go straight through.
    const auto later = importing(QStringLiteral("c.png"));
    ASSERT_TRUE(later->done);
    EXPECT_EQ(later->outcome.value, std::optional<QString>(QStringLiteral("asset:c.png")));
    // Imports and publishes share one queue order: the waiting a.jpg and b.pdf in order of
    // arrival, then c.png.
    EXPECT_EQ(libraries.calls, (QStringList{QStringLiteral("import /tmp/a.jpg a.jpg"),
                                            QStringLiteral("publish /tmp/b.pdf b.pdf"),
                                            QStringLiteral("import /tmp/c.png c.png")}));
}

TEST_F(DeferredIncomingFileStoreTest, AFailedOpenRefusesWaitingAndLaterFiles) {
    const auto photo = importing(QStringLiteral("a.jpg"));
    const auto document = publishing(QStringLiteral("b.pdf"));
    deferred->fail();
    // A later attach cannot revive a store that failed.
    deferred->attach(libraries);
    const auto later = importing(QStringLiteral("c.png"));

    // The import that waited and the one made after the failure get the same error, and it must
    // not pass for a user's refusal of photo access.
    for (const auto* imported : {&photo->outcome, &later->outcome}) {
        const auto refusal = imported->errorAs<link::PhotoImportFailure>();
        ASSERT_TRUE(refusal) << imported->message();
        EXPECT_FALSE(refusal->permissionDenied());
    }
    ASSERT_TRUE(document->done);
    EXPECT_TRUE(document->outcome.error);
    // A refused publish has to stay distinguishable from one its caller gave up.
    EXPECT_FALSE(document->outcome.errorAs<CancellationError>());
    EXPECT_TRUE(libraries.calls.isEmpty());
}

TEST_F(DeferredIncomingFileStoreTest, ACancelledWaitEndsOnALaterTurnAndLeavesTheOthersWaiting) {
    CancellationSource cancelled;
    const auto dropped = importing(QStringLiteral("a.jpg"), cancelled.token());
    const auto kept = importing(QStringLiteral("b.jpg"));
    cancelled.cancel();
    // Cancelling does not resume the waiting call from inside cancel(); its end is queued on the
    // scheduler and comes with the next run.
    EXPECT_FALSE(dropped->done);
    scheduler.runDue();
    ASSERT_TRUE(dropped->done);
    EXPECT_TRUE(dropped->outcome.errorAs<CancellationError>()) << dropped->outcome.message();
    EXPECT_FALSE(kept->done);

    // Cancelled before it asks: no wait at all.
    CancellationSource already;
    already.cancel();
    const auto early = publishing(QStringLiteral("c.pdf"), already.token());
    EXPECT_TRUE(early->done && early->outcome.errorAs<CancellationError>());

    deferred->attach(libraries);
    ASSERT_TRUE(kept->done);
    // Neither a.jpg, cancelled while waiting, nor c.pdf, cancelled beforehand, may reach the
    // libraries.
    EXPECT_EQ(libraries.calls, QStringList{QStringLiteral("import /tmp/b.jpg b.jpg")});
}

TEST_F(DeferredIncomingFileStoreTest, GoingAwayEndsTheWaitingCallsCancelled) {
    CancellationSource source;
    const auto photo = importing(QStringLiteral("a.jpg"), source.token());
    const auto document = publishing(QStringLiteral("b.pdf"));
    // A cancellation whose wake-up is still due when the store goes.
    source.cancel();
    deferred.reset();
    ASSERT_TRUE(photo->done && document->done);
    EXPECT_TRUE(photo->outcome.errorAs<CancellationError>());
    EXPECT_TRUE(document->outcome.errorAs<CancellationError>());
    // Runs the wake-up queued by the cancellation after its store is gone and its call has ended;
    // it must find nothing left to do.
    scheduler.runDue();
    EXPECT_TRUE(libraries.calls.isEmpty());
}

} // namespace
} // namespace tavrin::session::test
