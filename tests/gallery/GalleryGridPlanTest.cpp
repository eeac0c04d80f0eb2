/*
 * Builds grid states by hand and checks what GalleryGridPlan::of derives from them: the overlay,
 * the cached pictures, the gates for scrolling and touches, and the tiles to hide, dim or mark as
 * arriving. The tests start from one settled state and change just the fields under test, so a
 * difference in the plan comes from those fields. A plan reflects the state at the moment of the
 * call, so a test that changes the state afterwards asks for a new one.
 */
#include "GalleryTestSupport.h"
#include "gallery/GalleryGridPlan.h"

#include <gtest/gtest.h>

namespace tavrin::gallery {
namespace {

using namespace Qt::StringLiterals;
using photostore::AuthorizationStatus;
using Overlay = GalleryGridPlan::Overlay;

// The states hold this object's address, so it stands at namespace scope and outlasts them. Two
// pictures with a second value of 2 are accepted as a cache; one picture with 40 is refused
// further down.
const photos::RecentPhotos recent{{test::recentPhoto(u"A"_s), test::recentPhoto(u"B"_s)}, 2};

GalleryGridState fetchedLibrary() {
    GalleryGridState state;
    state.authorization = AuthorizationStatus::Authorized;
    state.fetched = state.hasPhotos = true;
    state.recent = &recent;
    state.recentCapacity = 27;
    state.thumbnailPixels = 378;
    state.initialFrameReady = true;
    return state;
}

// Each call makes a new id, and landings are keyed by it, so a test that adds a landing must keep
// the returned arrival: a second call for the same asset would not match.
link::PreviewArrival arrival(const QString& asset, bool reveals = true) {
    link::PreviewArrival made;
    made.preview.id = QUuid::createUuid();
    made.assetID = asset;
    made.revealsPhotoInGrid = reveals;
    return made;
}

TEST(GalleryGridPlan, WhatLiesOverTheGrid) {
    struct Case {
        const char* name;
        AuthorizationStatus authorization;
        bool fetched, hasPhotos, frameReady, slot;
        Overlay overlay;
        bool showsCells, cached;
    } cases[] = {
        {"full access before the first frame", AuthorizationStatus::Authorized, false, false, false, false,
         Overlay::None, false, true},
        {"limited access before the first frame", AuthorizationStatus::Limited, false, false, false, false,
         Overlay::Loading, false, false},
        {"fetched library", AuthorizationStatus::Authorized, true, true, true, false, Overlay::None, true, false},
        {"empty library", AuthorizationStatus::Authorized, true, false, true, false, Overlay::Empty, true, false},
        {"empty library, a capture being saved", AuthorizationStatus::Limited, true, false, false, true,
         Overlay::None, true, false},
        {"no access", AuthorizationStatus::Denied, true, false, true, false, Overlay::None, true, false},
        {"not fetched yet after the frame", AuthorizationStatus::Limited, false, false, true, false, Overlay::None,
         true, false},
    };
    for (const Case& c : cases) {
        GalleryGridState state = fetchedLibrary();
        state.authorization = c.authorization;
        state.fetched = c.fetched;
        state.hasPhotos = c.hasPhotos;
        state.initialFrameReady = c.frameReady;
        if (c.slot) {
            state.captureSlots.push_back({QUuid::createUuid()});
        }
        const auto plan = GalleryGridPlan::of(state);
        EXPECT_EQ(plan.overlay, c.overlay) << c.name;
        EXPECT_EQ(plan.showsCells, c.showsCells) << c.name;
        // The recent cache is set in every case, so an empty list means the plan declined it:
        // before the first frame, full access gets both pictures, limited access none and the
        // Loading overlay.
        EXPECT_EQ(plan.cachedPhotos.size(), c.cached ? 2u : 0u) << c.name;
    }
    // A recent cache that does not cover the newest tiles is not drawn.
    GalleryGridState sparse = fetchedLibrary();
    const photos::RecentPhotos partial{{test::recentPhoto(u"A"_s)}, 40};
    sparse.recent = &partial;
    sparse.initialFrameReady = false;
    EXPECT_EQ(GalleryGridPlan::of(sparse).overlay, Overlay::Loading);
}

TEST(GalleryGridPlan, GatesOfScrollingAndTouches) {
    struct Case {
        const char* name;
        void (*arrange)(GalleryGridState&);
        bool canScroll, canInteract;
    } cases[] = {
        {"idle", [](GalleryGridState&) {}, true, true},
        {"before the first frame", [](GalleryGridState& s) { s.initialFrameReady = false; }, false, false},
        {"viewer open", [](GalleryGridState& s) { s.viewerOpen = true; }, false, false},
        {"lift", [](GalleryGridState& s) { s.lift = GalleryLift{u"A"_s}; }, false, false},
        {"cards returning", [](GalleryGridState& s) { s.returningCards = true; }, false, false},
        {"saving a capture", [](GalleryGridState& s) { s.savingCapture = true; }, false, false},
        {"an arrival", [](GalleryGridState& s) { s.arrivals.push_back(arrival(u"N"_s, false)); }, true, false},
    };
    for (const Case& c : cases) {
        GalleryGridState state = fetchedLibrary();
        c.arrange(state);
        const auto plan = GalleryGridPlan::of(state);
        EXPECT_EQ(plan.canScroll, c.canScroll) << c.name;
        // The two gates part in one row: an arrival stops touches but leaves scrolling on, even
        // when it does not reveal its photo in the grid.
        EXPECT_EQ(plan.canInteract, c.canInteract) << c.name;
    }
}

TEST(GalleryGridPlan, HiddenDimmedAndArrivingTiles) {
    GalleryGridState state = fetchedLibrary();
    state.lift = GalleryLift{u"A"_s, photostore::MediaType::Image, {{u"B"_s}, {u"C"_s}}};
    // R belongs to no lift, so it must stay dimmed through the hold, the burn and the landing
    // below.
    state.releasedTiles.insert(QUuid::createUuid(), u"R"_s);
    // A hold dims the lifted photos.
    auto plan = GalleryGridPlan::of(state);
    EXPECT_EQ(plan.dimmedAssets, (QSet<QString>{u"A"_s, u"B"_s, u"C"_s, u"R"_s}));
    EXPECT_TRUE(plan.hiddenAssets.isEmpty());
    // A burn hides them instead.
    state.lift->stage = GalleryLift::Stage::Burning;
    plan = GalleryGridPlan::of(state);
    EXPECT_EQ(plan.hiddenAssets, (QSet<QString>{u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_EQ(plan.dimmedAssets, QSet<QString>{u"R"_s});
    // The viewer's photo is hidden once no lift stands for it.
    state.displayedAsset = u"V"_s;
    EXPECT_FALSE(GalleryGridPlan::of(state).hiddenAssets.contains(u"V"_s));
    // The lift is still set, but landing ends its claim on the tiles: A, B and C leave both sets,
    // and V, visible during the burn, is now hidden.
    state.lift->landed = true;
    plan = GalleryGridPlan::of(state);
    EXPECT_EQ(plan.hiddenAssets, QSet<QString>{u"V"_s});
    EXPECT_EQ(plan.dimmedAssets, QSet<QString>{u"R"_s});

    // An incoming card's tile stays hidden until its landing fades.
    GalleryGridState incoming = fetchedLibrary();
    // The four pair revealing with landing: P reveals without a landing, F reveals with one, Q has
    // neither, and L lands without revealing.
    const auto plain = arrival(u"P"_s), fading = arrival(u"F"_s), quiet = arrival(u"Q"_s, false),
               landing = arrival(u"L"_s, false);
    incoming.arrivals = {plain, fading, quiet, landing};
    // F's landing gives values after the frame and the empty argument, which put it in its fade;
    // L's leaves them at their defaults and counts as not fading yet.
    incoming.landings.insert(fading.preview.id, cards::PhotoLanding{QRectF(0, 0, 10, 10), {}, 0, 0.52, 1.0});
    incoming.landings.insert(landing.preview.id, cards::PhotoLanding{QRectF(0, 0, 10, 10)});
    plan = GalleryGridPlan::of(incoming);
    // Hiding depends on the landing as well as the reveal flag, while the arriving set below
    // follows the flag alone. F is therefore arriving yet visible, and L hidden yet not arriving.
    EXPECT_EQ(plan.hiddenAssets, (QSet<QString>{u"P"_s, u"L"_s}));
    EXPECT_EQ(plan.arrivingAssets, (QSet<QString>{u"P"_s, u"F"_s}));
}

} // namespace
} // namespace tavrin::gallery
