/*
 * Checks what happens to files held in a grid from the hold to the release: sent over the left
 * edge to the desktop or the right edge to another phone, burned at the bottom, or flown back. The
 * fixture builds a FileLift over fake links, sides and transfer queues and a real outgoing
 * transfer on virtual time. A test calls hold, then move any number of times, and ends with a move
 * in the Ended state. The results show up in the recorded calls of the sides, the outgoing jobs,
 * the burned lists and the lift itself.
 */
#include "../lift/LiftFixture.h"
#include "FileTestEntries.h"
#include "filestab/FileLift.h"

#include <gtest/gtest.h>

namespace tavrin::filestab {
namespace {

using files::TavrinFileEntry;
using gestures::GestureState;
using lift::testing::FakeEncoder;
using lift::testing::FakeLiftLink;
using lift::testing::FakeSide;

// A Files tab 400 x 800 over fakes: 30 files whose icons sit 100 x 100 in rows of four from y 100, both
// routes paired and connected.
class FileLiftFixture : public ::testing::Test {
public:
    // File i sits in column i % 4 and row i / 4: file 9 has its centre at (150, 350) and file 17
    // at (150, 550). The tests rely on these points for their distances to the edges.
    FileLiftFixture() {
        for (int i = 0; i < 30; ++i) {
            files.push_back(filetest::entry(QStringLiteral("f%1.txt").arg(i)));
            icons.insert(files.back().id, QRectF(100 * (i % 4), 100 + 100 * (i / 4), 100, 100));
        }
        lift = makeLift({&phoneLink, &batchLink, &phoneQueue, [this] { return phoneSide.controls(); },
                         [this] { ++phoneSetups; }});
        // Connected from the start, so a job is sent at once unless a test takes its queue's
        // connection away.
        macQueue.setStatus(link::Status::Connected);
        phoneQueue.setStatus(link::Status::Connected);
    }
    ~FileLiftFixture() override {
        // The lift goes before the transfer it was given is emptied. Jobs are cancelled one by one
        // with time in between, and the last second lets what is still winding down finish before
        // the scheduler goes.
        lift.reset();
        while (!outgoing->jobs().empty()) {
            outgoing->cancel(std::nullopt);
            scheduler.advance(1);
        }
        scheduler.advance(1);
    }

    // A lift toward the desktop's route and `phone`.
    std::unique_ptr<FileLift> makeLift(FileRoute phone) {
        return std::make_unique<FileLift>(FileLift::Services{
            scheduler, *outgoing,
            {&macLink, &batchLink, &macQueue, [this] { return macSide.controls(); }, {}},
            std::move(phone),
            encoder,
            [](TavrinFileEntry::ID, CancellationToken) -> Task<files::TransferSourcePtr> { co_return files::TransferSourcePtr(); },
            [this](const TavrinFileEntry::ID& id) -> std::optional<QRectF> {
                // Looked up at each call, so a test can take a cell out of the tab by removing its
                // icon.
                return icons.contains(id) ? std::optional(icons.value(id)) : std::nullopt;
            },
            [](const TavrinFileEntry&) { return lift::testing::picture(10, 10); }, [] { return true; },
            [this](std::vector<TavrinFileEntry> dropped) { burned.push_back(dropped); }, {}, [] { return false; },
            [] { return true; }, [] { return 30.0; }, {}});
    }

    // Holds file `index` at its icon's centre.
    void hold(int index) {
        const QPointF at = icons.value(files[std::size_t(index)].id).center();
        // The failed assertion of a refused hold leaves this helper but not the test, and `start`
        // then keeps its old value.
        ASSERT_TRUE(lift->handleHold({GestureState::Began, at, {}, {}}, files[std::size_t(index)], QImage(), bounds));
        start = at;
    }
    // `by` counts from the hold's start, not from the last position: {12, 0} followed by {200, 0}
    // ends 200 points from the start. No file is passed, since the lift keeps the one it began
    // with.
    void move(QPointF by, GestureState state = GestureState::Changed) {
        lift->handleHold({state, start + by, {}, {}}, std::nullopt, QImage(), bounds);
    }

    // A batch link that is connected and finishes each file at once, so the tests wait for no
    // transfer of their own.
    class NoBatchLink final : public FileBatchLink {
    public:
        link::Role role() const override { return link::Role::Phone; }
        link::Status status() const override { return link::Status::Connected; }
        bool supportsBatches() const override { return true; }
        bool phonePeer() const override { return false; }
        Task<std::optional<double>> sendFile(link::FileSend, CancellationToken) override { co_return 1.0; }
        void abortOutgoingBatch() override {}
    };

    // The scheduler comes first because the transfer below is created with it, and the lift last
    // because it works on everything above it.
    ManualScheduler scheduler;
    std::shared_ptr<outgoing::PhoneOutgoingTransfer> outgoing = outgoing::PhoneOutgoingTransfer::create(scheduler);
    FakeEncoder encoder;
    FakeLiftLink macLink;
    FakeLiftLink phoneLink;
    NoBatchLink batchLink;
    outgoing::FakeOutgoingLink macQueue{QStringLiteral("desk")};
    outgoing::FakeOutgoingLink phoneQueue{QStringLiteral("phone")};
    FakeSide macSide{true};
    FakeSide phoneSide{false};
    int phoneSetups = 0;
    std::vector<TavrinFileEntry> files;
    QHash<TavrinFileEntry::ID, QRectF> icons;
    std::vector<std::vector<TavrinFileEntry>> burned;
    QRectF bounds{0, 0, 400, 800};
    QPointF start;
    std::unique_ptr<FileLift> lift;
};

TEST_F(FileLiftFixture, ASideDragTracksFromTwelvePointsAndAReadyReleaseSendsOneBatch) {
    hold(9); // centre (150, 350)
    move({11.9, 0});
    // A point below the limit the side is told that nothing is tracked; from 12 points on it gets
    // the finger's x, 150 + 12 = 162.
    EXPECT_EQ(phoneSide.tracked.back(), std::nullopt);
    move({12, 0});
    EXPECT_EQ(phoneSide.tracked.back(), 162);
    // Tapping other files during a hold adds them to the stack, so the release sends three files
    // in a single job.
    for (int i : {10, 11}) {
        lift->activate(files[std::size_t(i)], QImage());
    }
    // The phone's pull reaches 0.75 at 50 points from the right edge.
    move({200, 0});
    // The finger is at x 350, which is 200 points from the start and far enough into the edge to
    // be ready.
    ASSERT_TRUE(phoneLink.preview);
    EXPECT_EQ(phoneLink.preview->items.size(), 3u);
    move({200, 0}, GestureState::Ended);
    EXPECT_FALSE(lift->lift());
    ASSERT_EQ(outgoing->jobs().size(), 1u);
    EXPECT_TRUE(outgoing->jobs()[0].toPhone);
    // The lift is over, but its files stay marked as lifted for as long as the send has them.
    EXPECT_EQ(lift->liftedFiles(), (QSet{files[9].id, files[10].id, files[11].id})) << "away with the send";
}

TEST_F(FileLiftFixture, CrossingTheStartClosesTheDesktopEdgeFirst) {
    hold(9);
    // Left of the start the desktop's preview opens; it has to be gone before the phone's side
    // takes over, or both edges would show the cards.
    move({-100, 0});
    ASSERT_TRUE(macLink.preview);
    move({0, 10}); // equal x still aims at the desktop
    EXPECT_FALSE(lift->dragToPhone());
    move({100, 0});
    EXPECT_TRUE(lift->dragToPhone());
    EXPECT_FALSE(macLink.preview);
    // Once, although the finger passed through the start on the way.
    EXPECT_EQ(macSide.count("cancel"), 1);
}

TEST_F(FileLiftFixture, ReleasesOverTheBottomTargetBurnOnlyFromThreeQuarters) {
    // footerInset 30: the pull is 0.75 at 800 - 82 + 0.75 * 50 = 755.5.
    for (const auto& [y, burns] : {std::pair{755.4, false}, std::pair{755.5, true}}) {
        SCOPED_TRACE(y);
        burned.clear();
        macSide.bottomDrops.clear();
        hold(17); // centre (150, 550)
        // `start` is file 17's centre, so the release lands exactly at y whatever the hold's
        // position was.
        move({0, y - start.y()}, GestureState::Ended);
        if (burns) {
            // The files aren't burned on release: the side first plays the drop and calls back
            // with true when it is through.
            ASSERT_EQ(macSide.bottomDrops.size(), 1u);
            ASSERT_TRUE(lift->lift() && lift->lift()->consuming);
            EXPECT_EQ(lift->consumedFiles(), QSet{files[17].id});
            macSide.bottomDrops[0](true);
            ASSERT_EQ(burned.size(), 1u);
            EXPECT_FALSE(lift->lift());
        } else {
            EXPECT_TRUE(macSide.bottomDrops.empty());
            EXPECT_TRUE(burned.empty());
            EXPECT_TRUE(lift->lift()->returning);
            // The cards need time to fly back before the next round can hold a file.
            scheduler.advance(1);
        }
    }
}

TEST_F(FileLiftFixture, NoBurnWhileTheQueueIsBusy) {
    // Without a connection the sent job can't leave the queue, which keeps the phase away from
    // Idle.
    macQueue.setStatus(link::Status::Disconnected); // the queued job waits
    hold(9);
    move({-200, 0}, GestureState::Ended);
    ASSERT_NE(outgoing->phase(), outgoing::PhoneOutgoingTransfer::Phase::Idle);
    hold(17);
    // At 790 the finger is well past the point of a full pull, so the 0 comes from the busy queue
    // and not from the position.
    move({0, 790 - start.y()});
    EXPECT_EQ(lift->trashPull(), 0);
    move({0, 790 - start.y()}, GestureState::Ended);
    EXPECT_TRUE(macSide.bottomDrops.empty());
}

TEST_F(FileLiftFixture, AStackTakesTwentyFourFilesAndNeverTheLeadTwiceNorAnUnavailableOne) {
    hold(0);
    // A tap on the file being held is ignored; otherwise it would be counted and sent twice.
    lift->activate(files[0], QImage());
    EXPECT_TRUE(lift->lift()->stack.empty());
    TavrinFileEntry unavailable = files[1];
    unavailable.isAvailable = false;
    EXPECT_TRUE(lift->activate(unavailable, QImage())) << "the tap is the held stack's, to refuse";
    EXPECT_TRUE(lift->lift()->stack.empty());
    // Files 1 to 23 fill the stack beside the lead, and 24 to 29 find no room. The count and the
    // prompt include the lead: 1 + 23 = 24.
    for (int i = 1; i < 30; ++i) {
        lift->activate(files[std::size_t(i)], QImage());
    }
    EXPECT_EQ(lift->lift()->count(), 24u);
    EXPECT_EQ(lift->burnPrompt(), QStringLiteral("Drop to Burn 24 Files"));
}

TEST_F(FileLiftFixture, RefusedReleasesReturnTheCards) {
    struct Case {
        const char* name;
        bool toPhone;
        std::function<void(FileLiftFixture&)> set;
        int phoneSetups;
        std::optional<QString> failure;
    };
    const Case cases[] = {
        {"unpaired phone opens its setup", true, [](FileLiftFixture& f) { f.phoneLink.paired = false; }, 1, {}},
        {"desktop without batches", false, [](FileLiftFixture& f) { f.macLink.batches = false; }, 0,
         QStringLiteral("Update Tavrin on your Mac to send files.")},
        {"phone without batches", true, [](FileLiftFixture& f) { f.phoneLink.batches = false; }, 0,
         QStringLiteral("Update Tavrin on your iPhone to receive files.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row breaks one condition on an otherwise working route, so the outcome can come
        // from that condition alone.
        c.set(*this);
        phoneSetups = 0;
        hold(9);
        move({c.toPhone ? 200.0 : -200.0, 0}, GestureState::Ended);
        EXPECT_TRUE(lift->lift() && lift->lift()->returning);
        EXPECT_EQ(phoneSetups, c.phoneSetups);
        // The unpaired phone answers with its setup and no message; the two sides without batches
        // answer with a message and no setup.
        EXPECT_EQ(outgoing->failure() ? std::optional(outgoing->failure()->message) : std::nullopt, c.failure);
        EXPECT_TRUE(outgoing->jobs().empty());
        // The return flight has to end before the lift is gone and the next row can hold the same
        // file.
        scheduler.advance(1);
        EXPECT_FALSE(lift->lift());
        outgoing->dismissFailure();
        // The rows share one fixture, so what a row switched off is switched on again here.
        phoneLink.paired = macLink.batches = phoneLink.batches = true;
    }
}

// File 9 is the saved pairing cube.
TEST_F(FileLiftFixture, TheCubeFileAloneTowardAnUnpairedSideGoesToTheCubeFlow) {
    using preview::PairingCubeSide;
    struct Case {
        const char* what;
        bool toPhone;
        bool paired;
        bool stacked;
        bool taken;
        bool toCube;
        int phoneSetups;
        std::size_t jobs;
    };
    const Case cases[] = {
        {"to the other phone, taken", true, false, false, true, true, 0, 0},
        {"to the desktop, taken", false, false, false, true, true, 0, 0},
        {"declined: sent as a file, which the unpaired phone meets with its setup", true, false, false, false, true, 1, 0},
        {"toward a paired side: an ordinary file", true, true, false, true, false, 0, 1},
        {"with a stack: ordinary files", true, false, true, true, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::optional<PairingCubeSide>> mirrored;
        std::vector<PairingCubeSide> offered;
        std::optional<preview::PairingCubeDragSource> source;
        // Set anew in each round, because the hooks refer to that round's `mirrored`, `offered`
        // and `source`.
        lift->setCubeHooks({[this](const TavrinFileEntry::ID& id) { return id == files[9].id; },
                            [&mirrored](std::optional<PairingCubeSide> side, double, std::optional<link::TavrinFilePreview::Pose>) {
                                mirrored.push_back(side);
                            },
                            [&](PairingCubeSide side, const link::TavrinFilePreview::Pose&, double pull,
                                std::optional<preview::PairingCubeDragSource> given) {
                                // The cube is offered on a ready release, under the same limit as
                                // an ordinary send.
                                EXPECT_GE(pull, 0.75);
                                offered.push_back(side);
                                source = std::move(given);
                                return c.taken;
                            }});
        FakeLiftLink& link = c.toPhone ? phoneLink : macLink;
        FakeSide& side = c.toPhone ? phoneSide : macSide;
        link.paired = c.paired;
        phoneSetups = 0;
        side.calls.clear();
        hold(9);
        if (c.stacked) {
            lift->activate(files[10], QImage());
        }
        // The drag is checked before the release: the edge mirrors the cube while it's being
        // carried, or is told of no cube at all.
        move({c.toPhone ? 200.0 : -200.0, 0});
        const auto towards = c.toPhone ? PairingCubeSide::Phone : PairingCubeSide::Mac;
        ASSERT_FALSE(mirrored.empty());
        EXPECT_EQ(mirrored.back(), c.toCube ? std::optional(towards) : std::nullopt);
        if (c.toCube) {
            EXPECT_FALSE(link.preview) << "the cube's own preview, not a file's";
        }

        move({c.toPhone ? 200.0 : -200.0, 0}, GestureState::Ended);
        // A declined cube has been offered too; the answer decides whether it goes on as an
        // ordinary file.
        EXPECT_EQ(offered, c.toCube ? std::vector{towards} : std::vector<PairingCubeSide>{});
        EXPECT_EQ(phoneSetups, c.phoneSetups);
        EXPECT_EQ(outgoing->jobs().size(), c.jobs);
        if (c.toCube && c.taken) {
            EXPECT_FALSE(lift->lift());
            // The side that showed the invitation is told once that it is over, as no send follows
            // to end it.
            EXPECT_EQ(side.count("invitation done"), 1);
            EXPECT_EQ(source.has_value(), c.toPhone) << "only the other phone's cube can come back";
        } else {
            // With the cube not taken the mirrored one has to go, or it would stay at the edge
            // beside the returning cards.
            EXPECT_EQ(mirrored.back(), std::nullopt);
        }
        if (source && c.taken) {
            EXPECT_EQ(lift->liftedFiles(), QSet{files[9].id}) << "dimmed while the cube is away";
            // Until the drag source is finished the cell stays dimmed, because the lift itself has
            // already ended.
            source->finish();
            EXPECT_TRUE(lift->liftedFiles().isEmpty());
        }
        while (!outgoing->jobs().empty()) {
            outgoing->cancel(std::nullopt);
            scheduler.advance(1);
        }
        scheduler.advance(1); // the returning cards land
        macLink.paired = phoneLink.paired = true;
    }
}

// A lift the tab drops (a tab switch, the background) ends the held-file feedback of both sides, the
// one it was aimed at included, so no haptics go on after it.
TEST_F(FileLiftFixture, ALiftTheTabDropsEndsTheHoldFeedbackOfBothSides) {
    struct Case {
        const char* what;
        QPointF by;
        const char* held;
    };
    const Case cases[] = {
        {"toward the desktop", {-100, 0}, "hold"},
        {"toward the phone", {100, 0}, "hold"},
        {"over the bottom target", {0, 205.5}, "hold bottom"}, // a pull of 0.75
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        macSide.calls.clear();
        phoneSide.calls.clear();
        hold(17); // centre (150, 550)
        move(c.by);
        // The two sides are added up because the row doesn't say which of them gives the feedback.
        ASSERT_GT(macSide.count(c.held) + phoneSide.count(c.held), 0);
        // Cleared again, so that the counts below hold nothing from the drag itself.
        macSide.calls.clear();
        phoneSide.calls.clear();
        lift->cancel(false);
        // Gone without any time passing: false drops the lift with no flight back.
        EXPECT_FALSE(lift->lift());
        EXPECT_EQ(macSide.count("end hold"), 1);
        EXPECT_EQ(phoneSide.count("end hold"), 1);
    }
}

// The other phone did not take the cube: it flies back into its cell, which shows again as it arrives.
TEST_F(FileLiftFixture, TheCubeFileTheOtherPhoneDidNotTakeFliesBackIntoItsCell) {
    std::optional<preview::PairingCubeDragSource> source;
    lift->setCubeHooks({[this](const TavrinFileEntry::ID& id) { return id == files[9].id; }, {},
                        [&source](preview::PairingCubeSide, const link::TavrinFilePreview::Pose&, double,
                                  std::optional<preview::PairingCubeDragSource> given) {
                            source = std::move(given);
                            return true;
                        }});
    phoneLink.paired = false;
    hold(9);
    move({200, 0});
    move({200, 0}, GestureState::Ended);
    // The source must come with a way to return, which is checked here before it is called.
    ASSERT_TRUE(source && source->returnToTile);

    // The cube's centre, width and angle as it lets go; the flight starts from there and ends at
    // the cell's present frame.
    ASSERT_TRUE(source->returnToTile({390, 420}, 160, 12));
    const auto& flying = lift->pairingCubeReturn();
    ASSERT_TRUE(flying);
    EXPECT_EQ(flying->destination, icons.value(files[9].id));
    EXPECT_EQ(flying->center, QPointF(390, 420));
    EXPECT_EQ(flying->width, 160);
    EXPECT_EQ(flying->angle, 12);
    EXPECT_FALSE(flying->image.isNull()) << "the cell's picture, or its type's icon";
    source->finish();
    // finish() would normally show the cell, but during a flight that waits, or the file would
    // appear twice.
    EXPECT_EQ(lift->liftedFiles(), QSet{files[9].id}) << "the flight shows its cell when it lands";
    // Just past the landing the cell shows while the flying cube is still there; it then fades out
    // over the cell.
    scheduler.advance(preview::PairingCubeTileReturn::duration(false) + 0.01);
    EXPECT_TRUE(lift->liftedFiles().isEmpty());
    EXPECT_TRUE(lift->pairingCubeReturn());
    scheduler.advance(preview::PairingCubeTileReturn::kFade);
    EXPECT_FALSE(lift->pairingCubeReturn());

    // A cell scrolled out of the tab takes nothing back: the cube view plays its own ending.
    source.reset();
    hold(9);
    move({200, 0});
    move({200, 0}, GestureState::Ended);
    ASSERT_TRUE(source);
    // Removed after the release, so the frame has to be looked up on return and not remembered
    // from the hold.
    icons.remove(files[9].id);
    EXPECT_FALSE(source->returnToTile({390, 420}, 160, 12));
    EXPECT_FALSE(lift->pairingCubeReturn());
    // With no flight under way finish() shows the cell at once.
    source->finish();
    EXPECT_TRUE(lift->liftedFiles().isEmpty());
}

TEST_F(FileLiftFixture, TheAccessibleSendOfTheCubeToAnUnpairedDesktopStartsTheCubeFlow) {
    std::optional<link::TavrinFilePreview::Pose> given;
    double pull = 0;
    // Starts as true, so that the check for false below proves that the hook was called without a
    // source.
    bool withSource = true;
    lift->setCubeHooks({[this](const TavrinFileEntry::ID& id) { return id == files[9].id; }, {},
                        [&](preview::PairingCubeSide side, const link::TavrinFilePreview::Pose& pose, double at,
                            std::optional<preview::PairingCubeDragSource> source) {
                            EXPECT_EQ(side, preview::PairingCubeSide::Mac);
                            given = pose;
                            pull = at;
                            withSource = source.has_value();
                            return true;
                        }});
    macLink.paired = false;
    lift->sendToMac(files[9], QImage(), bounds);
    ASSERT_TRUE(given);
    // Its icon's centre is 350 points down the 800-point tab; the cube rests in the middle of the edge.
    EXPECT_EQ(*given, (link::TavrinFilePreview::Pose{350.0 / 800, 0, 215, 1.1487179487179486, 0}));
    EXPECT_EQ(pull, 0.84);
    // There was no drag, and a cube going to the desktop has no way back into its cell.
    EXPECT_FALSE(withSource);
    EXPECT_TRUE(outgoing->jobs().empty());
}

// Without another phone the right edge has no route: a lift moved toward it and let go, or burned,
// goes on at the desktop's edge alone.
TEST_F(FileLiftFixture, ALiftWithoutAnotherPhoneUsesTheDesktopsEdgeAlone) {
    // An empty route has no links and no controls, so any step toward the right edge that used
    // them would fail here.
    lift = makeLift({});
    hold(9);
    // x 350 is where a phone's edge would be ready to send; here there is nothing for it to open.
    move({200, 0});
    move({-20, 0});
    // Twenty points to the left is enough to be tracked but under the 24 that a send needs, so the
    // release returns the cards.
    move({-20, 0}, GestureState::Ended);
    scheduler.advance(1);
    EXPECT_FALSE(lift->lift()) << "the cards flew back";
    hold(17);
    // (760 - 718) / 50 = 0.84, above the 0.75 that a burn needs.
    move({0, 760 - start.y()}, GestureState::Ended);
    ASSERT_TRUE(lift->lift() && lift->lift()->consuming) << "burning at the desktop's edge";
    ASSERT_EQ(macSide.bottomDrops.size(), 1u);
    macSide.bottomDrops[0](true);
    EXPECT_EQ(burned.size(), 1u);
}

} // namespace
} // namespace tavrin::filestab
