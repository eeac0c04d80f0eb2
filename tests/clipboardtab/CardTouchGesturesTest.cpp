/*
 * Plays scripted touches on a single card and records the taps and drag reports that come back.
 * play builds new gestures for each touch, moves their time forward by hand and sends the pointer
 * events, so a hold of 0.3 s takes no real time. The tests then compare what was heard with what
 * the card's source allows.
 */
#include "clipboardtab/CardTouchGestures.h"

#include <gtest/gtest.h>

namespace tavrin::clipboardtab {
namespace {

using gestures::GestureState;
using gestures::PointerEvent;
using gestures::PointerPhase;

struct Report {
    GestureState state;
    QPointF translation;
};

// One touch on a card: down at the origin at time 0, then moves and a lift at the given times.
struct Touch {
    // Each offset counts from the point of the press, not from the move before it; the times count
    // from the press too.
    std::vector<std::pair<double, QPointF>> moves;
    double liftAt;
};

struct Heard {
    std::vector<Report> drags;
    int taps = 0;
};

Heard play(CardSource source, const Touch& touch) {
    // Declared before the gestures, whose callbacks write into it by reference, so it outlives
    // them.
    Heard heard;
    CardTouchGestures gestures(source, [&] { ++heard.taps; },
                               [&](GestureState state, QPointF translation, QPointF) {
                                   heard.drags.push_back({state, translation});
                               });
    auto& set = gestures.gestureSet();
    const QPointF origin(100, 100);
    set.handle({PointerPhase::Pressed, 0, origin, 0});
    QPointF last = origin;
    for (const auto& [time, offset] : touch.moves) {
        // Time is passed on before the event of the same moment, so a hold that falls due in
        // between is handled while the finger is still at its earlier place.
        set.timePassed(time);
        last = origin + offset;
        set.handle({PointerPhase::Moved, 0, last, time});
    }
    set.timePassed(touch.liftAt);
    set.handle({PointerPhase::Released, 0, last, touch.liftAt});
    return heard;
}

TEST(CardTouchGesturesTest, EachCardStartsItsDragAsItsSourceAllows) {
    struct Case {
        const char* what;
        CardSource source;
        Touch touch;
        std::optional<GestureState> first; // none: no drag at all
        int taps;
    };
    // The three quick touches cover about 60 points in 0.04 s, mostly along one axis with a little
    // drift. The held one moves 2 points and lasts 0.3 s, so it can start a drag by its duration
    // alone.
    const Touch quickLeft{{{0.02, {-30, 0}}, {0.04, {-60, 2}}}, 0.05};
    const Touch quickRight{{{0.02, {30, 0}}, {0.04, {60, 2}}}, 0.05};
    const Touch quickDown{{{0.02, {5, 30}}, {0.04, {10, 60}}}, 0.05};
    const Touch heldStill{{{0.1, {2, 0}}}, 0.3};
    const Touch tap{{}, 0.05};
    const Case cases[] = {
        {"a swipe on the phone card", CardSource::Phone, quickLeft, std::nullopt, 0},
        {"a hold on the phone card", CardSource::Phone, heldStill, GestureState::Began, 0},
        {"a rightward swipe on the desktop's card", CardSource::Mac, quickRight, GestureState::Began, 0},
        {"a leftward swipe on the desktop's card", CardSource::Mac, quickLeft, std::nullopt, 0},
        {"a downward swipe on the desktop's card", CardSource::Mac, quickDown, std::nullopt, 0},
        {"a leftward swipe on the empty card", CardSource::Placeholder, quickLeft, GestureState::Began, 0},
        {"a tap on the empty card", CardSource::Placeholder, tap, std::nullopt, 1},
        {"a tap on the desktop's card", CardSource::Mac, tap, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const Heard heard = play(c.source, c.touch);
        EXPECT_EQ(heard.taps, c.taps) << c.what;
        // Ends the test on a mismatch, as front() and back() below need at least one report.
        ASSERT_EQ(heard.drags.empty(), !c.first) << c.what;
        if (c.first) {
            EXPECT_EQ(heard.drags.front().state, *c.first) << c.what;
            EXPECT_EQ(heard.drags.back().state, GestureState::Ended) << c.what;
        }
    }
}

TEST(CardTouchGesturesTest, AHoldReportsItsTranslationFromWhereItBegan) {
    const Heard heard = play(CardSource::Phone, {{{0.09, {3, 0}}, {0.2, {-40, 10}}}, 0.3});
    ASSERT_GE(heard.drags.size(), 3U);
    EXPECT_EQ(heard.drags.front().state, GestureState::Began);
    EXPECT_EQ(heard.drags.front().translation, QPointF());
    EXPECT_EQ(heard.drags.back().state, GestureState::Ended);
    // Equal to the finger's offset from the press; the 3 points it had drifted at 0.09 s are not
    // taken off, which would give −43.
    EXPECT_EQ(heard.drags.back().translation, QPointF(-40, 10));
}

} // namespace
} // namespace tavrin::clipboardtab
