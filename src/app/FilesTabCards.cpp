/*
 * Feeds two card overlays, one per edge, from the root's transfers and the Files screen. The
 * constructor lends the overlays to the screen and listens for its changes; each change runs a
 * pass that gives both overlays a fresh set of inputs. In the other direction, the overlays ask
 * the screen, through the return hooks, where a pulled-back card belongs. The screen must outlive
 * this object, which takes its overlays back on destruction.
 */
#include "FilesTabCards.h"

#include "app/models/PhonePeer.h"
#include "app/models/RootState.h"
#include "link/core/TavrinLink.h"

namespace tavrin::app {

using Edge = link::TavrinFilePreview::Edge;

FilesTabCards::FilesTabCards(RootState& root, WorkspaceSurfaces& surfaces, filestab::FilesScreen& screen,
                             std::function<bool()> reduceMotion)
    : root_(root), surfaces_(surfaces), screen_(screen), reduceMotion_(std::move(reduceMotion)) {
    mac_ = overlay(Edge::Left, &root.link().remotePreview(), [&surfaces] { return surfaces.macModel().controls(); });
    // Without a phone the right overlay is still made, with no live drag to show, so later passes
    // need no null check.
    link::RemotePreview* phoneRemote = root.phone() ? &root.phone()->link().remotePreview() : nullptr;
    phone_ = overlay(Edge::Right, phoneRemote, [&surfaces] { return surfaces.phoneModel().controls(); });
    screen_.setCardOverlays(mac_.get(), phone_.get());
    // The left overlay serves as the connection's context, so the connection ends with it. The
    // pass repeats the tab state last given, which is inactive until the first call from outside.
    QObject::connect(&screen_, &filestab::FilesScreen::changed, mac_.get(), [this] { follow(tabActive_); });
}

FilesTabCards::~FilesTabCards() {
    // The screen holds plain pointers to the overlays, so they are cleared before the members are
    // destroyed.
    screen_.setCardOverlays(nullptr, nullptr);
}

std::unique_ptr<cards::PreviewOverlay> FilesTabCards::overlay(Edge edge, link::RemotePreview* remote,
                                                              std::function<surface::TavrinControls()> controls) {
    cards::ReturnTiles tiles;
    tiles.target = [this](const QUuid& card) {
        const auto& released = screen_.lift().releasedTiles();
        const auto found = released.find(card);
        // A card with no released tile gets an empty target.
        if (found == released.end()) {
            return cards::ReturnTarget{};
        }
        // The frame is read from the grid at the time of the call. The image stays empty if the
        // entry is no longer listed or has no thumbnail yet.
        cards::ReturnTarget target{screen_.grid().iconFrame(found->second), {}};
        for (const auto& entry : screen_.grid().entries()) {
            if (entry.id == found->second) {
                if (const auto thumbnail = screen_.grid().thumbnail(entry)) {
                    target.image = thumbnail->image();
                }
            }
        }
        return target;
    };
    tiles.returningChanged = [this](const std::set<QUuid>& ids) { screen_.setReturningCards(!ids.empty()); };
    tiles.reveal = [this](const std::set<QUuid>& ids) { screen_.lift().revealReleasedTiles(ids); };
    return std::make_unique<cards::PreviewOverlay>(cards::PreviewOverlay::Parts{
        root_.scheduler(), surfaces_.frames(), root_.outgoing(), remote, std::move(controls), pictures_, edge,
        link::Destination::Files, std::move(tiles), {}});
}

void FilesTabCards::follow(bool tabActive) {
    tabActive_ = tabActive;
    if (following_) {
        return; // a change made while following is followed by the running pass
    }
    following_ = true;
    QHash<QUuid, cards::PhotoLanding> landings;
    // Both overlays get all landings, whatever their edge; only the arrivals are split.
    for (const auto& [id, landing] : screen_.landings().landings()) {
        landings.insert(id, landing);
    }
    const auto& completed = screen_.landings().completed();
    for (auto* overlay : {mac_.get(), phone_.get()}) {
        const Edge edge = overlay == mac_.get() ? Edge::Left : Edge::Right;
        cards::PreviewOverlay::Inputs inputs;
        inputs.tabActive = tabActive;
        inputs.reduceMotion = reduceMotion_();
        inputs.cubeFlight = root_.cube().flows().incomingFlight();
        for (const auto& arrival : screen_.landings().fileArrivals()) {
            // A completed arrival is left out. Of two left arrivals and one right, with one left
            // completed, each overlay gets one.
            if (arrival.edge == edge && !completed.contains(arrival.preview.id)) {
                inputs.arrivals.push_back(arrival);
            }
        }
        for (const auto& arrival : root_.tabs().queuedArrivals()) {
            if (arrival.edge == edge && arrival.destination == link::Destination::Files) {
                inputs.transitArrivals.push_back(arrival);
            }
        }
        inputs.landings = landings;
        inputs.bounds = screen_.windowBounds();
        inputs.bottomInset = screen_.contentBottom();
        overlay->setInputs(std::move(inputs));
    }
    following_ = false;
}

} // namespace tavrin::app
