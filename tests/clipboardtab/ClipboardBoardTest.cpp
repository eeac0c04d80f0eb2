/*
 * Drives the board with scripted touches between a phone and a desk joined by test links, and
 * checks the card under the finger, the link's drag, both clipboards and the scene to be drawn.
 * The fixture starts the links, shows the tab, sets the stage and makes the board appear before a
 * test begins. Two kinds of waiting occur: animations and refreshes move with scheduler.advance,
 * while clipboard loads go through the worker and need waitForLoad. What the board asks of the
 * desktop edge is collected in EdgeCalls, which keeps growing through a test.
 */
#include "clipboardtab/ClipboardBoard.h"

#include "clipboardtab/BoardScene.h"

#include "link/clipboard/ClipboardContents.h"
#include "outgoing/PhoneOutgoingTransfer.h"
#include "platform/images/ImageBytes.h"
#include "platform/runtime/SerialExecutor.h"
#include "preview/CancellationSwipe.h"
#include "support/PairedLinks.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

namespace tavrin::clipboardtab {
namespace {

using gestures::GestureState;
using link::ClipboardActivity;
using link::test::PairedLinks;

const QString kUtf8 = QStringLiteral("public.utf8-plain-text");
// A 400 × 800 board: a text card rests at its centre (200, 400); the side pull is 0.75 at x = 65.
const BoardStage kStage{QRectF(0, 0, 400, 800), QMarginsF(0, 47, 0, 34), 44};
const QPointF kPhoneCard{200, 400};

pasteboard::Item textItem(const QString& text) {
    return {{kUtf8, text}};
}

std::vector<pasteboard::Item> holding(const QString& text) {
    return {textItem(text)};
}

// What the board asked of the desktop edge.
struct EdgeCalls {
    int lifts = 0;
    // A number is the current pull; an empty value tells the edge that the card no longer pulls on
    // it. The same holds for the bottom list.
    std::vector<std::optional<double>> placeholder;
    std::vector<std::optional<double>> bottom;
    std::vector<QPointF> releases;
    // Kept instead of being called, so a test chooses when the release ends and whether it counts
    // as played.
    std::function<void(bool)> bottomRelease;
};

class ClipboardBoardTest : public PairedLinks {
public:
    ClipboardBoardTest() {
        startLinks();
        clipboard().setClipboardTabVisible(true);
        boardLink = std::make_unique<TavrinBoardLink>(*phoneLink);
        board = std::make_unique<ClipboardBoard>(ClipboardBoard::Parts{
            scheduler, *boardLink, *queue, [this] { return controls(); }, phone.pasteboard(), worker});
        board->setStage(kStage);
        board->appear();
        // Runs what became due while the board appeared, so a test starts from a settled board
        // without the clock having moved.
        scheduler.runDue();
    }

    link::ClipboardExchange& clipboard() { return phoneLink->clipboard(); }

    // The board gets a function that builds this table, not the table itself. Each callback
    // captures the fixture and writes to calls, so tables built at different times report to the
    // same record.
    surface::TavrinControls controls() {
        surface::TavrinControls table;
        table.liftFeedback = [this] { ++calls.lifts; };
        table.trackClipboardPlaceholder = [this](std::optional<double> pull) { calls.placeholder.push_back(pull); };
        table.trackBottom = [this](std::optional<double> pull) { calls.bottom.push_back(pull); };
        table.clipboardRelease = [this](QPointF point) { calls.releases.push_back(point); };
        table.releaseBottom = [this](QPointF, bool, std::function<void(bool)> completion) {
            calls.bottomRelease = std::move(completion);
        };
        return table;
    }

    // The phone's clipboard holds `text`, pasted with the paste control.
    void pasteText(const QString& text) {
        phone.pasteboard().simulateOutsideChange({textItem(text)});
        board->paste();
        waitForLoad();
    }
    // Runs the event loop, since the load finishes by way of the worker and not by the scheduler's
    // clock alone. A failed ASSERT here returns from this function only; the test that called it
    // goes on with its next line.
    void waitForLoad() { ASSERT_TRUE(test::runEventLoopUntil([this] { return !board->isLoading(); })); }

    // A touch on a card: down at `from`, moved by each translation in turn; lifted unless `hold`.
    void drag(CardSource source, QPointF from, std::initializer_list<QPointF> moves, bool hold = false) {
        // Each move is a whole translation from the press, so {-100, 0} followed by {0, 341} ends
        // below the start and not below and to the left of it. With `hold` the touch stays open,
        // and the test has to end or cancel it, or leave the board, before it drags again.
        board->touch(source, GestureState::Began, {}, from);
        QPointF last;
        for (const QPointF& move : moves) {
            board->touch(source, GestureState::Changed, move, from + move);
            last = move;
        }
        if (!hold) {
            board->touch(source, GestureState::Ended, last, from + last);
        }
    }

    // Empty when no card is held, parked or flying, which is how the tests tell that a drag has
    // fully settled.
    std::optional<DragPhase> phase() const {
        return board->finger() ? std::optional(board->finger()->phase) : std::nullopt;
    }
    // The id tells a link drag that went on from one that was withdrawn and begun again.
    std::optional<QUuid> linkDragID() {
        return clipboard().drag() ? std::optional(clipboard().drag()->id) : std::nullopt;
    }

    // Members are destroyed from the last to the first, so the board goes before the link, the
    // worker and the queue it was built with.
    std::shared_ptr<outgoing::PhoneOutgoingTransfer> queue = outgoing::PhoneOutgoingTransfer::create(scheduler);
    SerialExecutor worker{"clipboard-board-test"};
    EdgeCalls calls;
    std::unique_ptr<TavrinBoardLink> boardLink;
    std::unique_ptr<ClipboardBoard> board;
};

TEST_F(ClipboardBoardTest, ThePhoneCardDropsFromAPullOfExactly075AndTheDeskGetsItsText) {
    struct Case {
        double dx;
        std::optional<DragPhase> expected;
    };
    // The card rests at x = 200, so −135 brings it to 65, a pull of exactly 0.75, which is enough.
    // At −134.9 it stands at 65.1, just short, and flies back.
    for (const Case& c : {Case{-135, DragPhase::Waiting}, Case{-134.9, DragPhase::Returning}}) {
        // The text differs for each case: the desk still holds the first case's text during the
        // second, and with equal texts that would look like another delivery.
        pasteText(QStringLiteral("from the phone %1").arg(c.dx));
        drag(CardSource::Phone, kPhoneCard, {{c.dx, 0}});
        EXPECT_EQ(phase(), c.expected) << c.dx;
        EXPECT_EQ(calls.lifts > 0, true);
        scheduler.advance(1.0);
        EXPECT_FALSE(board->finger()) << "settled: landed or returned";
        const bool sent = desk.pasteboard().items() == holding(QStringLiteral("from the phone %1").arg(c.dx));
        EXPECT_EQ(sent, c.expected == DragPhase::Waiting) << c.dx;
    }
    EXPECT_EQ(calls.releases.size(), 1U) << "the burst plays once, where the card was let go";
}

TEST_F(ClipboardBoardTest, ABottomPullAbortsTheLinkDragAndMovingBackBeginsANewOne) {
    pasteText(QStringLiteral("hello"));
    drag(CardSource::Phone, kPhoneCard, {{-100, 0}}, true);
    const auto first = linkDragID();
    ASSERT_TRUE(first) << "the link drag begins once the pull passes 0.06";

    // The translation is measured from the press, so the card leaves the side and stands straight
    // below its slot at y = 741, where the bottom pull is one half.
    board->touch(CardSource::Phone, GestureState::Changed, {0, 341}, kPhoneCard + QPointF(0, 341));
    EXPECT_NEAR(board->finger()->bottomPull, 0.5, 1e-9);
    EXPECT_FALSE(clipboard().drag()) << "pulled toward the bottom target: the desk's drag is withdrawn";
    EXPECT_TRUE(board->showsBottomPrompt());
    EXPECT_EQ(calls.bottom.back(), 0.5);

    board->touch(CardSource::Phone, GestureState::Changed, {-100, 0}, kPhoneCard + QPointF(-100, 0));
    ASSERT_TRUE(linkDragID());
    EXPECT_NE(linkDragID(), first);
    // Moving back also releases the bottom target, which would otherwise stay drawn toward a card
    // that has left it.
    EXPECT_EQ(calls.bottom.back(), std::nullopt);
    EXPECT_FALSE(board->showsBottomPrompt());
}

TEST_F(ClipboardBoardTest, LeavingTheBoardMidDragLetsTheNextDragBegin) {
    struct Case {
        const char* what;
        std::function<void(ClipboardBoardTest&)> leave;
        std::function<void(ClipboardBoardTest&)> comeBack;
    };
    // Both ways out must drop the held card and the link's drag together. A link drag left behind
    // would show up after the return, when the same touch is repeated and has to start a new one.
    const Case cases[] = {
        {"another tab selected", [](ClipboardBoardTest& t) { t.clipboard().setClipboardTabVisible(false); },
         [](ClipboardBoardTest& t) { t.clipboard().setClipboardTabVisible(true); }},
        {"the view went away", [](ClipboardBoardTest& t) { t.board->disappear(); },
         [](ClipboardBoardTest& t) { t.board->appear(); }},
    };
    pasteText(QStringLiteral("hello"));
    for (const Case& c : cases) {
        drag(CardSource::Phone, kPhoneCard, {{-100, 0}}, true);
        ASSERT_TRUE(linkDragID()) << c.what;
        c.leave(*this);
        EXPECT_FALSE(board->finger()) << c.what << ": a held card goes at once";
        EXPECT_FALSE(clipboard().drag()) << c.what;
        c.comeBack(*this);
        scheduler.advance(1.5);
        drag(CardSource::Phone, kPhoneCard, {{-100, 0}}, true);
        EXPECT_TRUE(linkDragID()) << c.what << ": the link takes a new drag";
        board->touch(CardSource::Phone, GestureState::Cancelled, {}, {});
        EXPECT_FALSE(clipboard().drag()) << c.what;
        // Gives the cancelled card time to fly back, so the next case starts with no card under
        // the finger.
        scheduler.advance(1.0);
    }
}

TEST_F(ClipboardBoardTest, AParkedCardOutlastsTheTabAndAHeldOneGoesWithTheScene) {
    pasteText(QStringLiteral("hello"));
    // Ends at x = 10, well past the 65 at which a drop counts, so the card parks at the edge and
    // waits for the link.
    drag(CardSource::Phone, kPhoneCard, {{-190, 0}});
    ASSERT_EQ(phase(), DragPhase::Waiting);
    clipboard().setClipboardTabVisible(false);
    EXPECT_EQ(phase(), DragPhase::Waiting) << "the link settles a parked card later";
    clipboard().setClipboardTabVisible(true);
    scheduler.advance(1.0);
    EXPECT_FALSE(board->finger());

    drag(CardSource::Phone, kPhoneCard, {{-100, 0}}, true);
    ASSERT_TRUE(linkDragID());
    // An inactive scene differs from a hidden tab: the held card is not removed at once but flies
    // back to its slot, while the link's drag is withdrawn straight away.
    board->setScenePhase(surface::ScenePhase::inactive);
    EXPECT_EQ(phase(), DragPhase::Returning);
    EXPECT_FALSE(clipboard().drag()) << "the desk hears the gesture was cancelled";
    // The two steps stand on either side of the 0.29 s flight: at 0.28 s the card is still there,
    // at 0.30 s it is gone.
    scheduler.advance(0.28);
    EXPECT_TRUE(board->finger());
    scheduler.advance(0.02);
    EXPECT_FALSE(board->finger()) << "back in its slot after 0.29 s";
}

TEST_F(ClipboardBoardTest, TheDesksCardPulledOutCopiesItsClipboardHere) {
    desk.pasteboard().simulateOutsideChange({textItem(QStringLiteral("from the desk"))});
    // The desk's new text reaches the board as an offer with the next refresh, so the clock has to
    // pass one interval before there is a card to drag.
    scheduler.advance(ClipboardBoard::kRefreshInterval);
    ASSERT_TRUE(board->shownMacOffer());
    const ClipboardCard card = board->cardOf(board->shownMacOffer()->preview, nullptr);
    // The desk's card stands at the screen's edge, and its centre depends on its size. The slot is
    // therefore computed from the card the board would show, not written as a fixed point.
    const QPointF slot = kStage.position(card.size, false, true);

    // On a board 400 wide, 0.33 · 400 = 132 is more than 120, so 132 points is the exact distance
    // at which the pull becomes full.
    drag(CardSource::Mac, slot, {{132, 0}}, true);
    EXPECT_DOUBLE_EQ(board->finger()->pull, 1) << "full after max(0.33 W, 120)";
    board->touch(CardSource::Mac, GestureState::Ended, {132, 0}, slot + QPointF(132, 0));
    EXPECT_EQ(phase(), DragPhase::Waiting);
    EXPECT_EQ(clipboard().activity(), ClipboardActivity::CopyingFromMac);
    // The text arrives without the clock moving. The card takes longer: it is confirmed 0.2 s
    // later and gone after another 0.3 s, so the clipboard's content does not tell when the card
    // has settled.
    scheduler.runDue();
    EXPECT_EQ(phone.pasteboard().items(), holding(QStringLiteral("from the desk")));
    scheduler.advance(0.2);
    EXPECT_EQ(phase(), DragPhase::Confirmed);
    scheduler.advance(0.3);
    EXPECT_FALSE(board->finger());

}

// Let go short of the edge, a card whose link drag has begun withdraws that drag as it flies back, so the
// next drag of either card begins a new one.
TEST_F(ClipboardBoardTest, ACardLetGoShortOfTheEdgeWithdrawsItsLinkDragForTheNext) {
    pasteText(QStringLiteral("from the phone"));
    desk.pasteboard().simulateOutsideChange({textItem(QStringLiteral("from the desk"))});
    scheduler.advance(ClipboardBoard::kRefreshInterval);
    ASSERT_TRUE(board->shownMacOffer());
    const QPointF deskSlot = kStage.position(board->cardOf(board->shownMacOffer()->preview, nullptr).size, false, true);
    struct Case {
        const char* name;
        CardSource source;
        QPointF from;
        QPointF move;
    };
    // Both moves are long enough to begin a link drag but too short to drop: 100 of the 135 points
    // the phone's card needs, and 60 of the 132 that make a full pull for the desk's card.
    const Case cases[] = {{"the phone's card", CardSource::Phone, kPhoneCard, {-100, 0}},
                          {"the desk's card", CardSource::Mac, deskSlot, {60, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drag(c.source, c.from, {c.move}, true);
        const auto first = linkDragID();
        ASSERT_TRUE(first);
        board->touch(c.source, GestureState::Ended, c.move, c.from + c.move);
        EXPECT_EQ(phase(), DragPhase::Returning);
        EXPECT_FALSE(clipboard().drag());
        scheduler.advance(1.0);
        EXPECT_FALSE(board->finger());
        drag(c.source, c.from, {c.move}, true);
        ASSERT_TRUE(linkDragID()) << "the next drag begins";
        EXPECT_NE(linkDragID(), first);
        board->touch(c.source, GestureState::Cancelled, {}, {});
        scheduler.advance(1.0);
    }
    // After four drags that began on the link and were withdrawn, each side still holds its own
    // text.
    EXPECT_EQ(desk.pasteboard().items(), holding(QStringLiteral("from the desk")));
    EXPECT_EQ(phone.pasteboard().items(), holding(QStringLiteral("from the phone")));
}

TEST_F(ClipboardBoardTest, AParkedCardPulledAwayCancelsOrSettlesBackToWhereItWaits) {
    desk.pasteboard().simulateOutsideChange({textItem(QStringLiteral("from the desk"))});
    // The swipe is driven by hand here. It shares the board's parked pull, which is how the card
    // follows the finger, and it reads the scheduler's clock, so its return can be checked at
    // exact times.
    preview::CancellationSwipe swipe(board->parkedPull(), [this] { return scheduler.now(); },
                                     [this] { board->cancelPendingTransfer(); }, [] {});
    struct Case {
        const char* what;
        QPointF end;
        double pulled; // how far right the card follows the finger
        bool cancels;
    };
    // The first case goes far enough and mostly sideways, so it cancels. The second goes as far
    // right but further down, so the card does not follow at all. The third follows for its 40
    // points but is too short to cancel.
    const Case cases[] = {
        {"60 right and 10 down", {60, 10}, 60, true},
        {"60 right and 70 down", {60, 70}, 0, false},
        {"40 right", {40, 0}, 40, false},
    };
    for (const Case& c : cases) {
        // Each round parks the desk's card anew, so it needs a current offer; passing a refresh
        // interval brings one after the card before it has settled.
        scheduler.advance(ClipboardBoard::kRefreshInterval);
        ASSERT_TRUE(board->shownMacOffer()) << c.what;
        const ClipboardCard card = board->cardOf(board->shownMacOffer()->preview, nullptr);
        const QPointF slot = kStage.position(card.size, false, true);
        drag(CardSource::Mac, slot, {{132, 0}});
        ASSERT_EQ(phase(), DragPhase::Waiting) << c.what;
        ASSERT_TRUE(board->canCancelPendingTransfer()) << c.what;
        // Taken from the scene and not from the slot, because the card waits at the edge and not
        // where it was picked up.
        const double parked = boardScene(*board, scheduler.now()).finger.centerX;
        EXPECT_TRUE(boardScene(*board, scheduler.now()).finger.touchable) << c.what;

        auto& set = swipe.gestureSet();
        const QPointF at = slot + QPointF(132, 0);
        // The clock stands still from the press to the release, so the scenes before and after
        // letting go show the same instant and any jump between them would be seen.
        set.handle({gestures::PointerPhase::Pressed, 0, at, scheduler.now()});
        set.handle({gestures::PointerPhase::Moved, 0, at + c.end / 2, scheduler.now()});
        set.handle({gestures::PointerPhase::Moved, 0, at + c.end, scheduler.now()});
        EXPECT_DOUBLE_EQ(boardScene(*board, scheduler.now()).finger.centerX, parked + c.pulled)
            << c.what << ": the card moves with the finger, right only";
        set.handle({gestures::PointerPhase::Released, 0, at + c.end, scheduler.now()});

        const double now = scheduler.now();
        if (c.cancels) {
            EXPECT_EQ(phase(), DragPhase::Returning) << c.what;
            EXPECT_FALSE(clipboard().activity()) << c.what << ": the request is cancelled";
            EXPECT_DOUBLE_EQ(boardScene(*board, now).finger.centerX, parked + c.pulled)
                << c.what << ": the card flies back from where it was let go";
        } else {
            EXPECT_EQ(phase(), DragPhase::Waiting) << c.what;
            EXPECT_EQ(clipboard().activity(), ClipboardActivity::CopyingFromMac) << c.what;
            if (c.pulled > 0) {
                // Half of the 0.18 s return. The card must lie strictly between the two ends,
                // which rules out both a jump back and a late start without fixing the shape of
                // the motion.
                const double midway = boardScene(*board, now + 0.09).finger.centerX;
                EXPECT_GT(midway, parked) << c.what;
                EXPECT_LT(midway, parked + c.pulled) << c.what;
                EXPECT_TRUE(board->isAnimating(now + 0.09)) << c.what;
            }
            EXPECT_DOUBLE_EQ(boardScene(*board, now + 0.18).finger.centerX, parked) << c.what << ": back in 0.18 s";
        }
        scheduler.advance(1.0);
        EXPECT_FALSE(board->finger()) << c.what;
    }
}

TEST_F(ClipboardBoardTest, TheEmptyCardPastesOrReturns) {
    drag(CardSource::Placeholder, kPhoneCard, {{-200, 0}});
    EXPECT_EQ(phase(), DragPhase::Returning) << "an empty pasteboard: back at once";
    EXPECT_EQ(calls.placeholder.back(), std::nullopt);
    // Just over the 0.29 s flight, so the next drag finds the slot free.
    scheduler.advance(0.3);

    phone.pasteboard().simulateOutsideChange({textItem(QStringLiteral("placed"))});
    drag(CardSource::Placeholder, kPhoneCard, {{-200, 0}});
    // The clipboard's content is not known yet when the card is dropped, so the drop is held as
    // Loading. Once the load ends, the new card takes over and waits for the link as if it had
    // been dragged itself.
    EXPECT_EQ(phase(), DragPhase::Loading);
    waitForLoad();
    ASSERT_TRUE(clipboard().phoneCard());
    EXPECT_EQ(phase(), DragPhase::Waiting) << "the pasted card replays the drag and drops";
    scheduler.advance(1.0);
    EXPECT_EQ(desk.pasteboard().items(), holding(QStringLiteral("placed")));
}

// A clipboard that holds something unusable, or too much, pasted through the empty card by a tap or a
// drop says so as the Paste control does; the dropped card returns, nothing is staged.
TEST_F(ClipboardBoardTest, TheEmptyCardSaysWhenTheClipboardIsUnusableOrTooLarge) {
    // The same sentence covers both contents, so the footer does not tell an unusable kind from
    // too much data.
    const QString tooLarge = QStringLiteral("The clipboard is empty or too large.");
    const struct {
        const char* what;
        pasteboard::Item item;
    } contents[] = {
        {"a kind the link does not carry", {{QStringLiteral("public.zip-archive"), QByteArray("PK\x03\x04")}}},
        {"more than 5 MiB", {{QStringLiteral("public.png"), QByteArray(6 * 1024 * 1024, 'x')}}},
    };
    for (const auto& c : contents) {
        for (const bool dropped : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (dropped ? ", dropped" : ", tapped"));
            // A card pasted and cleared: no card, no notice left from the case before.
            pasteText(QStringLiteral("before"));
            // Clearing takes the id of the card that is meant, so it is read from the card just
            // pasted.
            ASSERT_TRUE(clipboard().clearPhoneClipboard(clipboard().phoneCard()->id));
            ASSERT_FALSE(board->footerError());
            phone.pasteboard().simulateOutsideChange({c.item});
            if (dropped) {
                drag(CardSource::Placeholder, kPhoneCard, {{-200, 0}});
            } else {
                board->tapPlaceholder();
            }
            waitForLoad();
            EXPECT_EQ(board->footerError(), tooLarge);
            EXPECT_FALSE(clipboard().phoneCard());
            // A tap puts no card under the finger, so there is a return to check for the dropped
            // card alone.
            if (dropped) {
                EXPECT_EQ(phase(), DragPhase::Returning);
            }
            scheduler.advance(1.0);
        }
    }
}

// Files copied with a folder: the files are the card, sent as they are; the footer says the folder was
// left out, also where it was all there was to paste (not that the clipboard was empty).
TEST_F(ClipboardBoardTest, AFolderPastedWithAFileIsLeftOutAndTheFooterSaysSo) {
    const QString leftOut = QStringLiteral("A folder is left out: folders aren’t sent.");
    const pasteboard::Item folder{{QStringLiteral("public.folder"), QByteArray()}};
    const pasteboard::Item notes{{QStringLiteral("public.plain-text"), QStringLiteral("notes")}};
    phone.pasteboard().simulateOutsideChange({folder, notes});
    board->paste();
    waitForLoad();
    ASSERT_TRUE(clipboard().phoneCard());
    EXPECT_EQ(board->footerError(), leftOut);
    // 140 points left is 5 more than the drop needs, so the card is sent.
    drag(CardSource::Phone, kPhoneCard, {{-140, 0}});
    scheduler.advance(1.0);
    // The item arrives under its own type, public.plain-text; it is not turned into the UTF-8 type
    // that textItem uses.
    EXPECT_EQ(desk.pasteboard().items(), (std::vector<pasteboard::Item>{notes}));

    ASSERT_TRUE(clipboard().clearPhoneClipboard(clipboard().phoneCard()->id));
    phone.pasteboard().simulateOutsideChange({folder});
    board->paste();
    waitForLoad();
    EXPECT_FALSE(clipboard().phoneCard());
    EXPECT_EQ(board->footerError(), leftOut);
}

TEST_F(ClipboardBoardTest, ASecondRevealOutlivesTheFirstsEnd) {
    phone.pasteboard().simulateOutsideChange({textItem(QStringLiteral("one"))});
    board->tapPlaceholder();
    waitForLoad();
    ASSERT_TRUE(board->pasteReveal());
    using Layer = std::optional<link::PhoneClipboardCard>;
    // Two optionals lie inside each other: the outer one says whether a layer retires at all, the
    // inner one is empty when that layer is the empty card and not a pasted one.
    EXPECT_EQ(board->pasteReveal()->previous, std::optional<Layer>(Layer()))
        << "the empty card retires under the first";
    // A reveal lasts 0.43 s. The second starts at 0.2 s and so runs until 0.63 s: at 0.5 s the
    // first one's end has passed and the second must still stand, at 0.7 s it is over too.
    scheduler.advance(0.2);
    pasteText(QStringLiteral("two"));
    const PhoneLayerID second{clipboard().phoneCard()->id};
    ASSERT_EQ(board->pasteReveal()->target, second);
    scheduler.advance(0.3);
    ASSERT_TRUE(board->pasteReveal()) << "the first reveal's end leaves the second";
    EXPECT_EQ(board->pasteReveal()->target, second);
    scheduler.advance(0.2);
    EXPECT_FALSE(board->pasteReveal());
}

TEST_F(ClipboardBoardTest, APastedCardComesThroughItsSoftMaskWhileTheEmptyCardRetiresUnderIt) {
    pasteText(QStringLiteral("fresh"));
    // Moves the clock before it draws, so the steps add up: the scenes below are taken 0, 0.215,
    // 0.385 and 0.435 s after the paste, the last one just past the reveal's 0.43 s.
    const auto sceneAt = [this](double elapsed) {
        scheduler.advance(elapsed);
        return boardScene(*board, scheduler.now());
    };
    BoardScene scene = sceneAt(0);
    ASSERT_TRUE(scene.current.mask);
    EXPECT_EQ(scene.current.mask->size, QSizeF(2, 2)) << "a spot at the card's centre";
    EXPECT_TRUE(scene.previous.visible && scene.previous.placeholder);
    const QSizeF card(scene.current.width, scene.current.height);
    const double radius = scene.current.cornerRadius;

    // Eased in and out over 0.43 s: halfway through the time is halfway through the reveal.
    scene = sceneAt(ClipboardBoard::kRevealDuration / 2);
    ASSERT_TRUE(scene.current.mask);
    const PasteMask halfway = PasteMask::at(0.5, card, radius, PasteMask::kBoardBleed);
    EXPECT_NEAR(scene.current.mask->size.width(), halfway.size.width(), 1e-3);
    EXPECT_NEAR(scene.current.mask->size.height(), halfway.size.height(), 1e-3);
    EXPECT_NEAR(scene.current.mask->cornerRadius, halfway.cornerRadius, 1e-3);
    EXPECT_DOUBLE_EQ(scene.current.mask->blur, 11);
    EXPECT_LT(scene.current.mask->size.width(), card.width()) << "still growing";
    // The empty card stays opaque for the first half, while the mask is smaller than the card and
    // leaves its border uncovered; the fade comes later, once the mask has outgrown the card.
    EXPECT_EQ(scene.previous.retirementOpacity, 1);

    scene = sceneAt(0.17);
    ASSERT_TRUE(scene.current.mask);
    EXPECT_GT(scene.current.mask->size.width(), card.width()) << "in its bleed";
    EXPECT_GT(scene.previous.retirementOpacity, 0);
    EXPECT_LT(scene.previous.retirementOpacity, 1) << "the empty card fades";

    scene = sceneAt(0.05);
    EXPECT_FALSE(scene.current.mask) << "the card stands unmasked once revealed";
    EXPECT_FALSE(scene.previous.visible);

    // A finger on the card mid-reveal sees the card whole.
    pasteText(QStringLiteral("again"));
    scheduler.advance(0.1);
    drag(CardSource::Phone, kPhoneCard, {{-40, 0}}, true);
    // This is 0.2 s after the paste, less than half of the reveal, so the missing mask is due to
    // the touch and not to the time that passed.
    scene = sceneAt(0.1);
    EXPECT_FALSE(scene.current.mask);
    EXPECT_FALSE(scene.previous.visible);
}

TEST_F(ClipboardBoardTest, TheSpinnerShowsOnlyForALoadLongerThan022s) {
    phone.pasteboard().simulateOutsideChange({textItem(QStringLiteral("quick"))});
    board->paste();
    waitForLoad();
    // The load ended before the delay did, so passing 0.22 s afterwards must not bring up a
    // spinner that was planned when the paste began.
    scheduler.advance(0.3);
    EXPECT_FALSE(board->showsLoadingIndicator());

    phone.pasteboard().simulateOutsideChange({textItem(QStringLiteral("slow"))});
    board->paste();
    // The load is left open here, and the clock is stepped to 0.21 s and then to 0.23 s, one on
    // each side of the delay.
    scheduler.advance(0.21);
    EXPECT_FALSE(board->showsLoadingIndicator());
    scheduler.advance(0.02);
    EXPECT_TRUE(board->showsLoadingIndicator());
    waitForLoad();
    EXPECT_FALSE(board->showsLoadingIndicator());
}

TEST_F(ClipboardBoardTest, TheBottomTargetClearsThePhonesClipboardOnlyOnceTheReleasePlayed) {
    for (const bool played : {false, true}) {
        pasteText(QStringLiteral("to clear"));
        drag(CardSource::Phone, kPhoneCard, {{0, 360}});
        ASSERT_EQ(phase(), DragPhase::Discarding);
        ASSERT_TRUE(calls.bottomRelease);
        // Takes the completion out before calling it, so the next round's ASSERT cannot be met by
        // the one left from this round.
        std::exchange(calls.bottomRelease, nullptr)(played);
        EXPECT_FALSE(board->finger());
        EXPECT_EQ(clipboard().phoneCard().has_value(), !played);
        EXPECT_EQ(phone.pasteboard().items().empty(), played);
        // The clock has not moved since the paste, so the paste's own reveal can still be running
        // when nothing was cleared. Comparing the target tells it from the reveal of the empty
        // card, whose id is the default one.
        EXPECT_EQ(board->pasteReveal() && board->pasteReveal()->target == PhoneLayerID{}, played)
            << "the empty card is revealed";
        scheduler.advance(1.0);
    }
}

TEST_F(ClipboardBoardTest, WithoutAPairingTheTavrinAsksForSetup) {
    pasteText(QStringLiteral("hello"));
    ASSERT_TRUE(phoneLink->removePairing(*phoneLink->pairedKey()));
    QSignalSpy setup(phoneLink.get(), &link::TavrinLink::setupRequested);
    // The accessible way drops without a touch: it asks for setup and puts no card under a finger.
    // The drag below asks too, but its card exists and has to fly back, although it was pulled far
    // enough to park.
    board->accessibleDrop(link::ClipboardDirection::ToMac);
    EXPECT_EQ(setup.count(), 1);
    EXPECT_FALSE(board->finger());

    drag(CardSource::Phone, kPhoneCard, {{-190, 0}});
    EXPECT_EQ(setup.count(), 2);
    EXPECT_EQ(phase(), DragPhase::Returning);
    EXPECT_TRUE(board->finger()->localOnly);
    EXPECT_GT(calls.placeholder.size(), 0U) << "the edge follows the card locally";
}

TEST_F(ClipboardBoardTest, TheBoardDimsWhatTheFingerDoesNotCarry) {
    desk.pasteboard().simulateOutsideChange({textItem(QStringLiteral("desk"))});
    pasteText(QStringLiteral("phone"));
    scheduler.advance(ClipboardBoard::kRefreshInterval);
    ASSERT_TRUE(board->shownMacOffer());
    struct Case {
        const char* what;
        QPointF move;
        bool phoneDimmed, macDimmed, prompt;
    };
    // Toward the side both resting cards dim. Toward the bottom target the desk's card stays
    // bright and the prompt appears instead.
    const Case cases[] = {
        {"held toward the tavrin", {-100, 0}, true, true, false},
        {"pulled toward the bottom target", {0, 341}, true, false, true},
    };
    for (const Case& c : cases) {
        drag(CardSource::Phone, kPhoneCard, {c.move}, true);
        // Lets the lift finish before the scene is read, so the scale has reached its full 1.15.
        scheduler.advance(0.3);
        const BoardScene scene = boardScene(*board, scheduler.now());
        EXPECT_EQ(scene.current.dimmed, c.phoneDimmed) << c.what;
        EXPECT_EQ(scene.mac.dimmed, c.macDimmed) << c.what;
        EXPECT_EQ(scene.bottomPrompt, c.prompt) << c.what;
        EXPECT_TRUE(scene.finger.lifted) << c.what;
        EXPECT_NEAR(scene.finger.scale, 1.15, 1e-9) << c.what;
        EXPECT_NEAR(scene.finger.centerX, kPhoneCard.x() + c.move.x(), 1e-9) << c.what << ": under the finger";
        EXPECT_FALSE(scene.current.accessible) << c.what;
        EXPECT_EQ(scene.current.frozenAt, board->finger()->boardFrozenAt) << c.what << ": the board's float stands still";
        EXPECT_EQ(scene.finger.floatStart, board->artworkStartedAt()) << c.what << ": the held card floats";
        board->touch(CardSource::Phone, GestureState::Cancelled, {}, {});
        scheduler.advance(0.3);
    }
    const BoardScene resting = boardScene(*board, scheduler.now());
    EXPECT_FALSE(resting.finger.visible);
    EXPECT_FALSE(resting.current.dimmed);
    EXPECT_DOUBLE_EQ(resting.current.rotation, -7);
    EXPECT_DOUBLE_EQ(resting.mac.rotation, 9);
    // While a card is out, the board's float stands still, and the time lost is added to its
    // start. Two holds of 0.3 s and the flights back make the pause more than 0.6 s; without the
    // shift the cards would jump to a later point of their float.
    EXPECT_NEAR(resting.current.floatStart, board->artworkStartedAt() + board->boardPauseDuration(), 1e-9);
    EXPECT_GT(board->boardPauseDuration(), 0.6) << "the float resumes where the drags froze it";
    // Not a number means that the float is running, so it has to be tested with isnan, as a
    // comparison with NaN is false.
    EXPECT_TRUE(std::isnan(resting.current.frozenAt));
    EXPECT_EQ(resting.current.floatIndex, 0);
    EXPECT_EQ(resting.mac.floatIndex, 1);
}

QByteArray pngOf(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return images::encodedImage(image, "PNG");
}

TEST_F(ClipboardBoardTest, TheDesktopsPicturesShowOnlyWhenTheyAreSmallAndReadable) {
    struct Case {
        const char* what;
        QByteArray image;
        // `taken` says whether the offer is accepted at all, `shown` whether its picture is drawn.
        // An accepted offer without a usable picture still gives a card with a label.
        bool taken;
        bool shown;
    };
    // The limits are passed by the least amount: 1441 is one pixel over the width, and 0xC0000 + 1
    // is one byte over 768 · 1024 = 786432. The latter is refused by size before anything is
    // decoded.
    const Case cases[] = {
        {"a picture", pngOf({40, 30}), true, true},
        {"unreadable data", QByteArray("not a picture at all"), true, false},
        {"wider than 1440 pixels", pngOf({1441, 4}), true, false},
        {"more than 768 KiB", QByteArray(0xC0000 + 1, 'x'), false, false},
    };
    for (const Case& c : cases) {
        const QUuid id = QUuid::createUuid();
        const link::ClipboardPreview preview{link::ClipboardPreview::Kind::Image, std::nullopt, c.image};
        // Handed straight to the phone's side of the link, so the content is exactly that of the
        // case and no refresh is needed.
        clipboard().handle(link::ClipboardMessage::offerOf(link::ClipboardOffer{id, preview}));
        const auto offer = board->shownMacOffer();
        // The id is compared as well, because after a refused offer the one from the case before
        // may still be shown.
        ASSERT_EQ(offer && offer->id == id, c.taken) << c.what;
        if (!offer || !c.taken) {
            continue;
        }
        // The first request for the card answers at once without a picture, and changed follows
        // when decoding has ended, also when it failed. The spy is set up first so that it hears
        // that signal.
        QSignalSpy changed(board.get(), &ClipboardBoard::changed);
        EXPECT_FALSE(board->cardOf(offer->preview, nullptr).hasPicture()) << c.what << ": decoded off the main thread";
        ASSERT_TRUE(changed.wait(5000)) << c.what;
        const ClipboardCard card = board->cardOf(offer->preview, nullptr);
        EXPECT_EQ(card.hasPicture(), c.shown) << c.what;
        EXPECT_EQ(card.label(), QStringLiteral("Image")) << c.what;
        if (!c.shown) {
            EXPECT_EQ(card.size, kStage.textCardSize()) << c.what << ": the label card";
        }
    }
}

TEST_F(ClipboardBoardTest, AnUnreadableDocumentShowsItsIcon) {
    phone.pasteboard().simulateOutsideChange({{{QStringLiteral("com.adobe.pdf"), QByteArray("%PDF-1.4 torn off")}}});
    board->paste();
    waitForLoad();
    ASSERT_TRUE(clipboard().phoneCard());
    // The torn document still makes a card that can be dragged. With no picture to take a shape
    // from, it gets the text card's width, an icon and a label.
    const BoardScene scene = boardScene(*board, scheduler.now());
    EXPECT_TRUE(scene.current.picture.isNull());
    EXPECT_EQ(scene.current.symbol, QStringLiteral("doc"));
    EXPECT_EQ(scene.current.label, QStringLiteral("Document"));
    EXPECT_EQ(scene.current.width, kStage.textCardSize().width());
}

} // namespace
} // namespace tavrin::clipboardtab
