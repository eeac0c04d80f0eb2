/*
 * Drives a model over an in-memory library and checks the list it shows through access changes,
 * insertions, held-back updates, arrivals and deletions. Photos are added through the owner's
 * store and reach the application's store, which the model uses, a little later, so the tests wait
 * in the event loop. An observer on that same store tells when a change was delivered, and
 * isSettled() when the model is done with it; only after both can a test claim that the list did
 * not change. Scheduler time is virtual and moves only in finishAdvancing().
 */
#include "photos/TavrinPhotos.h"

#include "PhotosTestSupport.h"
#include "photos/ImportError.h"
#include "support/MediaFixtures.h"

namespace tavrin::photos::test {
namespace {

using photostore::AccessLevel;
using photostore::AuthorizationStatus;
using photostore::ChangeRequest;
using photostore::PhotoError;
using photostore::ResourceType;
using tavrin::test::runEventLoopUntil;

QDateTime day(int n) {
    return QDateTime(QDate(2024, 1, 1).addDays(n), QTime(12, 0), Qt::UTC);
}

// Counts a signal's emissions.
struct SignalCount {
    // The context object ends the connection when the counter goes, so the lambda can't run with a
    // dangling this.
    template <class Signal> SignalCount(const TavrinPhotos& model, Signal signal) {
        QObject::connect(&model, signal, &context, [this] { ++count; });
    }
    int count = 0;
    QObject context;
};

// Counts the change notices an application store delivers, and what the model showed by then.
class NoticeCounter final : public photostore::ChangeObserver {
public:
    explicit NoticeCounter(const TavrinPhotos& model) : model_(model) {}
    void photoLibraryDidChange(const photostore::PhotoChange&) override {
        ++notices;
        shownAtNotice = model_.assetCount();
    }
    int notices = 0;
    int shownAtNotice = -1;

private:
    const TavrinPhotos& model_;
};

class TavrinPhotosTest : public ::testing::Test {
protected:
    // The members, the model among them, are built before this body runs, so the model starts
    // without access and learns of it at its first refresh. The access test counts that step as
    // one of its three changes.
    TavrinPhotosTest() {
        library.setStatus(AccessLevel::ReadWrite, AuthorizationStatus::Authorized);
        library.setStatus(AccessLevel::AddOnly, AuthorizationStatus::Authorized);
    }

    // Adds `count` photos in one change by the user; their identifiers.
    QStringList addPhotos(int count, photostore::SourceType source = photostore::SourceType::UserLibrary) {
        // The change block captures by value, so it hands the identifiers out through shared
        // pointers, under a lock in case it runs on another thread.
        auto created = std::make_shared<QStringList>();
        auto mutex = std::make_shared<std::mutex>();
        const QByteArray png = photostore::test::image("png", QSize(4, 4));
        // Each call takes the days after the last one: three photos use days 0 to 2 and the next
        // call starts at 3. Later photos therefore have later creation dates, and the tests expect
        // them at the end of the list.
        const int first = nextDay_;
        nextDay_ += count;
        const auto error = waitFor<std::optional<PhotoError>>([&](auto done) {
            library.owner->performChanges(
                [=](ChangeRequest& request) {
                    for (int i = 0; i < count; ++i) {
                        auto& creation = request.createAssetFromData(ResourceType::Photo, png);
                        creation.setCreationDate(day(first + i));
                        if (source != photostore::SourceType::UserLibrary) {
                            creation.setSourceType(source);
                        }
                        std::lock_guard lock(*mutex);
                        created->append(creation.placeholder().localIdentifier);
                    }
                },
                std::move(done));
        });
        EXPECT_FALSE(error);
        return *created;
    }

    // Runs `task` to its end, moving virtual time on as it waits.
    template <class T> Outcome<T> finishAdvancing(Task<T> task) {
        Outcome<T> outcome;
        bool done = false;
        auto runner = capture(std::move(task), outcome, done);
        // Each poll moves the scheduler by 0.01, so a task that waits on it gets on; finish()
        // would leave the time standing.
        EXPECT_TRUE(runEventLoopUntil([&] {
            scheduler.advance(0.01);
            return done;
        }));
        return outcome;
    }

    void refreshAndWait() { finish(model.refreshAndWait()); }

    ManualScheduler scheduler;
    Library library{{.confirmDeletion = [](auto, auto answer) { answer(true); }}};
    tavrin::test::TestFolder root;
    AppContainer container = *AppContainer::open(root.path());
    // Built from the members above, so it is declared after them and destroyed before them.
    TavrinPhotos model{*library.app, scheduler, container};

private:
    int nextDay_ = 0;
};

TEST_F(TavrinPhotosTest, AccessChangesClearTheListAndRefetch) {
    const QStringList ids = addPhotos(3);
    SignalCount authorization(model, &TavrinPhotos::authorizationChanged);
    refreshAndWait();
    EXPECT_EQ(model.assets().identifiers(), ids);

    library.setStatus(AccessLevel::ReadWrite, AuthorizationStatus::Limited);
    waitFor<std::optional<PhotoError>>(
        [&](auto done) { library.app->setLimitedSelection(QStringList{ids[1]}, std::move(done)); });
    refreshAndWait();
    EXPECT_EQ(model.authorization(), AuthorizationStatus::Limited);
    EXPECT_EQ(model.assets().identifiers(), QStringList{ids[1]});

    library.setStatus(AccessLevel::ReadWrite, AuthorizationStatus::Denied);
    model.refresh(false);
    // No event loop runs since the refresh: losing access clears the list before refresh()
    // returns, and drops the fetch result too instead of keeping an empty one.
    EXPECT_EQ(model.authorization(), AuthorizationStatus::Denied);
    EXPECT_TRUE(model.assets().isEmpty());
    EXPECT_FALSE(model.assets().result());
    EXPECT_EQ(authorization.count, 3) << "not determined, authorized, limited, denied";

    // Denied: nothing is fetched any more, the list stays empty.
    addPhotos(1);
    refreshAndWait();
    EXPECT_TRUE(model.assets().isEmpty());
}

TEST_F(TavrinPhotosTest, SmallPureInsertionsAreAppliedInPlace) {
    addPhotos(2);
    refreshAndWait();
    NoticeCounter counter(model);
    library.app->addObserver(counter);

    struct Case {
        int inserted;
        bool inPlace;
    };
    // An insertion of 24 still goes in place and one of 25 no longer does. The list grows from 2
    // to 26, to 51 by a rebuild, then to 52, which shows that inserting in place works again after
    // a rebuild.
    for (const Case c : {Case{24, true}, Case{25, false}, Case{1, true}}) {
        SCOPED_TRACE(c.inserted);
        const int before = model.assetCount();
        const int notices = counter.notices;
        // Held back, then let go: insertions applied in place show in that very step, a rebuild later.
        model.setDefersLibraryUpdates(true);
        addPhotos(c.inserted);
        // Each addPhotos() is one change, so one more notice means it was delivered, and
        // isSettled() that the model has taken it in. Without both, the unchanged count below
        // would prove nothing.
        ASSERT_TRUE(runEventLoopUntil([&] { return counter.notices == notices + 1 && model.isSettled(); }));
        ASSERT_EQ(model.assetCount(), before);
        model.setDefersLibraryUpdates(false);
        // No event loop runs between the release and this check, so only an insertion in place can
        // show here.
        EXPECT_EQ(model.assetCount() == before + c.inserted, c.inPlace);
        ASSERT_TRUE(runEventLoopUntil([&] { return model.assetCount() == before + c.inserted; }));
    }
    // Orders the same fetch result from scratch, so a photo inserted at a wrong place shows up as
    // a difference.
    const auto rebuilt = PhotoAssets::ordered(model.assets().result());
    EXPECT_EQ(model.assets().identifiers(), rebuilt.identifiers());
    library.app->removeObserver(counter);
}

TEST_F(TavrinPhotosTest, HeldBackResultsApplyInOneStepOnRelease) {
    // Before any list was shown, holding back does not apply.
    model.setDefersLibraryUpdates(true);
    addPhotos(2);
    refreshAndWait();
    ASSERT_EQ(model.assetCount(), 2);

    NoticeCounter counter(model);
    library.app->addObserver(counter);
    SignalCount changed(model, &TavrinPhotos::assetsChanged);
    for (int notice = 1; notice <= 2; ++notice) {
        addPhotos(1);
        ASSERT_TRUE(runEventLoopUntil([&] { return counter.notices == notice && model.isSettled(); }));
    }
    EXPECT_EQ(model.assetCount(), 2);
    EXPECT_EQ(changed.count, 0);

    model.setDefersLibraryUpdates(false);
    EXPECT_EQ(model.assetCount(), 4) << "two pure insertions apply in place";
    // Two changes were held back but one signal announces them: 2 + 1 + 1 photos in a single step.
    EXPECT_EQ(changed.count, 1);
    library.app->removeObserver(counter);
}

TEST_F(TavrinPhotosTest, ArrivalsShowBeforeTheLibraryListsThem) {
    const QStringList listed = addPhotos(1);
    refreshAndWait();

    // Already listed: returns at once, without waiting on the scheduler.
    const auto immediate = finish(model.resolveArrivals({listed[0]}));
    EXPECT_FALSE(immediate.error);

    NoticeCounter counter(model);
    library.app->addObserver(counter);
    model.setDefersLibraryUpdates(true);
    const QStringList arrived = addPhotos(1);
    ASSERT_TRUE(runEventLoopUntil([&] { return counter.notices == 1 && model.isSettled(); }));
    // Makes sure the photo really is held back, or the arrival would count as listed and return at
    // once.
    ASSERT_FALSE(model.assets().contains(arrived[0]));

    const auto resolved = finishAdvancing(model.resolveArrivals({arrived[0]}));
    EXPECT_FALSE(resolved.error);
    EXPECT_EQ(model.assets().identifiers(), (QStringList{listed[0], arrived[0]}));

    // Released, the library lists it itself.
    model.setDefersLibraryUpdates(false);
    // The library and the arrival now both name the photo, and it must not show twice.
    EXPECT_EQ(model.assets().identifiers(), (QStringList{listed[0], arrived[0]}));
    library.app->removeObserver(counter);
}

// A batch arrives under the hold: each photo found stays on the grid as the next ones reach the library
// and as a camera photo's forced refresh reads it again; one deleted meanwhile goes once the hold ends.
TEST_F(TavrinPhotosTest, ArrivalsStayShownWhileTheLibraryIsHeldBack) {
    const QStringList listed = addPhotos(1);
    refreshAndWait();
    NoticeCounter counter(model);
    library.app->addObserver(counter);
    // Every list published from the first arrival's confirmation on still shows it.
    QString firstShown;
    int publishedWithout = 0;
    QObject context;
    QObject::connect(&model, &TavrinPhotos::assetsChanged, &context, [&] {
        if (!firstShown.isEmpty() && !model.assets().contains(firstShown)) {
            ++publishedWithout;
        }
    });
    const auto arrive = [&] {
        const int notices = counter.notices;
        const QString id = addPhotos(1)[0];
        // EXPECT here, since gtest's ASSERT macros need a function that returns void and this
        // lambda returns a string.
        EXPECT_TRUE(runEventLoopUntil([&] { return counter.notices == notices + 1 && model.isSettled(); }));
        EXPECT_FALSE(finishAdvancing(model.resolveArrivals({id})).error);
        EXPECT_TRUE(model.assets().contains(id));
        return id;
    };

    model.setDefersLibraryUpdates(true);
    const QString first = arrive();
    // Set only once arrive() has seen the photo shown; while it is empty, the handler above counts
    // nothing.
    firstShown = first;
    const QString second = arrive();
    EXPECT_EQ(model.assets().identifiers(), (QStringList{listed[0], first, second}));
    refreshAndWait();
    EXPECT_EQ(model.assets().identifiers(), (QStringList{listed[0], first, second})) << "after a forced refresh";
    model.setDefersLibraryUpdates(false);
    ASSERT_TRUE(runEventLoopUntil([&] { return model.isSettled(); }));
    EXPECT_EQ(model.assets().identifiers(), (QStringList{listed[0], first, second}));
    // Catches a list that lost the photo for a moment, which comparing the end states would miss.
    EXPECT_EQ(publishedWithout, 0);

    model.setDefersLibraryUpdates(true);
    const QString deleted = arrive();
    const int notices = counter.notices;
    EXPECT_FALSE(finish(model.deleteFromLibrary({deleted})).error);
    ASSERT_TRUE(runEventLoopUntil([&] { return counter.notices == notices + 1 && model.isSettled(); }));
    EXPECT_TRUE(model.assets().contains(deleted)) << "nothing leaves while held";
    model.setDefersLibraryUpdates(false);
    // A removal is no pure insertion, so the list is awaited here instead of checked right after
    // the release.
    EXPECT_TRUE(runEventLoopUntil([&] {
        return model.isSettled() && model.assets().identifiers() == QStringList({listed[0], first, second});
    }));
    EXPECT_EQ(publishedWithout, 0);
    library.app->removeObserver(counter);
}

TEST_F(TavrinPhotosTest, DeletionChecksBeforeAskingTheLibrary) {
    const QStringList own = addPhotos(1);
    const QStringList shared = addPhotos(1, photostore::SourceType::CloudShared);
    refreshAndWait();

    const auto deletionError = [&](QStringList ids) {
        return finish(model.deleteFromLibrary(std::move(ids))).errorAs<DeletionFailure>();
    };
    EXPECT_EQ(deletionError({})->error(), DeletionError::Unavailable);
    // One unknown identifier fails the whole request, and own[0] is left alone, as its deletion
    // further down succeeds.
    EXPECT_EQ(deletionError({own[0], QStringLiteral("00000000-0000-0000-0000-000000000000")})->error(),
              DeletionError::Unavailable);
    EXPECT_EQ(deletionError({own[0], shared[0]})->error(), DeletionError::Unsupported);

    const auto deleted = finish(model.deleteFromLibrary({own[0]}));
    EXPECT_FALSE(deleted.error) << deleted.message();
    EXPECT_TRUE(runEventLoopUntil([&] { return model.assets().identifiers() == shared; }));

    library.setStatus(AccessLevel::ReadWrite, AuthorizationStatus::Denied);
    // The same photo gave Unsupported above, so missing access is reported ahead of the kind of
    // photo.
    EXPECT_EQ(deletionError({shared[0]})->error(), DeletionError::NoAccess);
}

} // namespace
} // namespace tavrin::photos::test
