/*
 * Connects the Photos tab's grid, its incoming landings and the two edge overlays, left for the
 * desktop and right for the other phone. Two small adapters let the landings ask for tiles and
 * library without knowing the gallery view. Landing changes, gallery changes and outside callers
 * all lead to follow(), which brings the landings up to date first, then tells the grid what
 * arrives, then hands both overlays a fresh set of inputs. Cards pulled back go the other way: the
 * overlays ask the lift which tile a card left and report when to reveal it.
 */
#include "PhotosTabCards.h"

#include "app/models/PhonePeer.h"
#include "app/models/RootState.h"

namespace tavrin::app {

namespace {

using Edge = link::TavrinFilePreview::Edge;

// Keeps the arrivals' order. Without a destination the edge alone decides.
std::vector<link::PreviewArrival> onEdge(const std::vector<link::PreviewArrival>& arrivals, Edge edge,
                                         std::optional<link::Destination> destination = std::nullopt) {
    std::vector<link::PreviewArrival> result;
    for (const link::PreviewArrival& arrival : arrivals) {
        if (arrival.edge == edge && (!destination || arrival.destination == *destination)) {
            result.push_back(arrival);
        }
    }
    return result;
}

} // namespace

// The grid's tiles, as the landings ask for them.
class PhotosTabCards::Tiles final : public gallery::LandingTiles {
public:
    explicit Tiles(gallery::TileLocations& tiles) : tiles_(tiles) {}
    std::optional<QRectF> settledFrame(const QString& asset) const override { return tiles_.settledFrame(asset); }
    std::optional<QRectF> frame(const QString& asset, const QRectF& visible) const override {
        return tiles_.frame(asset, visible);
    }
    QImage image(const QString& asset) const override { return tiles_.image(asset); }
    void fillImage(const QImage& image, const QString& asset) override { tiles_.fillImage(image, asset); }

private:
    gallery::TileLocations& tiles_;
};

// The tab's library once it opened; before that nothing is listed and nothing is waited for.
class PhotosTabCards::Library final : public gallery::LandingLibrary {
public:
    explicit Library(gallery::GalleryView& gallery) : gallery_(gallery) {}
    // Both arguments are taken by value so that they live in the coroutine while it is suspended.
    // With no library it finishes without waiting.
    Task<> resolveArrivals(QSet<QString> ids, CancellationToken token) override {
        if (photos::TavrinPhotos* photos = gallery_.photos()) {
            co_await photos->resolveArrivals(std::move(ids), std::move(token));
        }
    }
    bool lists(const QString& asset) const override {
        return gallery_.photos() != nullptr && gallery_.photos()->assets().contains(asset);
    }
    photostore::AuthorizationStatus authorization() const override {
        // The return type has no empty value, so a library that has not opened reads as
        // NotDetermined.
        return gallery_.photos() ? gallery_.photos()->authorization() : photostore::AuthorizationStatus::NotDetermined;
    }

private:
    gallery::GalleryView& gallery_;
};

// The landings take references to tiles_ and library_, so those two are declared, and thus built,
// before landings_ and destroyed after it. The lambdas hold the root, the surfaces and the gallery
// by reference, so all three must outlive this object.
PhotosTabCards::PhotosTabCards(RootState& root, WorkspaceSurfaces& surfaces, gallery::GalleryView& gallery,
                               lift::LiftController& lift, std::function<bool()> reduceMotion,
                               std::function<bool()> tabActive)
    : root_(root), surfaces_(surfaces), gallery_(gallery), lift_(lift), reduceMotion_(std::move(reduceMotion)),
      tabActive_(std::move(tabActive)), tiles_(std::make_unique<Tiles>(gallery.tiles())),
      library_(std::make_unique<Library>(gallery)),
      landings_({root.scheduler(), *tiles_, *library_,
                 [&root]() -> const std::vector<link::PreviewArrival>& { return root.tabs().photoArrivals(); },
                 [&root](std::size_t count) { root.tabs().photosLanded(count); },
                 [&gallery] { return gallery.initialFrameReady(); }, [&gallery] { return gallery.gridInsets(); },
                 [&surfaces](Edge edge) {
                     return edge == Edge::Right ? surfaces.phoneModel().controls() : surfaces.macModel().controls();
                 },
                 reduceMotion_,
                 [&root] {
                     // Collects the drag's own id and the id of each item in it: a drag with three
                     // items of distinct ids gives four entries. No live drag gives an empty set.
                     QSet<QUuid> ids;
                     if (const auto& drag = root.link().remotePreview().value()) {
                         ids.insert(drag->id);
                         for (const auto& item : drag->items) {
                             ids.insert(item.id);
                         }
                     }
                     return ids;
                 }}) {
    mac_ = overlay(Edge::Left, &root.link().remotePreview(), [&surfaces] { return surfaces.macModel().controls(); });
    // Null without a phone peer. The right overlay is built all the same, so the constant `phone`
    // property has an object to give.
    link::RemotePreview* phoneRemote = root.phone() ? &root.phone()->link().remotePreview() : nullptr;
    phone_ = overlay(Edge::Right, phoneRemote, [&surfaces] { return surfaces.phoneModel().controls(); });
    connect(&landings_, &gallery::IncomingLandings::landingsChanged, this, [this] {
        // The counter stands for the landings' content, so follow() can tell that they changed by
        // comparing two numbers.
        ++landingsVersion_;
        follow();
    });
    connect(&gallery_, &gallery::GalleryView::changed, this, [this] { follow(); });
    // Has to come after both overlays are made, since follow() sets inputs on each of them.
    follow();
}

// Defined here because Tiles and Library are incomplete types in the header, and unique_ptr needs
// the full type to delete them.
PhotosTabCards::~PhotosTabCards() = default;

std::unique_ptr<cards::PreviewOverlay> PhotosTabCards::overlay(Edge edge, link::RemotePreview* remote,
                                                               std::function<surface::TavrinControls()> controls) {
    cards::ReturnTiles tiles;
    // Finds the tile a card's photo was lifted from through the lift's released tiles. A card with
    // no entry there gets an empty target.
    tiles.target = [this](const QUuid& card) {
        const auto& released = lift_.state().releasedTiles;
        const auto found = released.find(card);
        if (found == released.end()) {
            return cards::ReturnTarget{};
        }
        return cards::ReturnTarget{gallery_.tiles().frame(found->second, gallery_.bounds()),
                                   gallery_.tiles().image(found->second)};
    };
    // The grid is told only whether some card is returning, not which one.
    tiles.returningChanged = [this](const std::set<QUuid>& ids) { gallery_.setReturningCards(!ids.empty()); };
    tiles.reveal = [this](const std::set<QUuid>& ids) { lift_.revealReleasedTiles(ids); };
    return std::make_unique<cards::PreviewOverlay>(cards::PreviewOverlay::Parts{
        root_.scheduler(), surfaces_.frames(), root_.outgoing(), remote, std::move(controls), pictures_, edge,
        link::Destination::Photos, std::move(tiles),
        [this](const QUuid& id, const QImage& image) { landings_.recordIncomingBitmap(id, image); }});
}

void PhotosTabCards::follow() {
    if (following_) {
        return; // a change made while following is followed by the running pass
    }
    following_ = true;
    const bool active = tabActive_();
    // Comes first because the grid and the overlays read landings() below. If this call signals
    // landingsChanged directly, the nested follow() returns at the guard, but the counter has
    // already gone up, so the comparison below still sees it in this pass.
    landings_.follow(active, gallery_.bounds());
    const auto& arrivals = root_.tabs().photoArrivals();
    // The grid is told only when the arrivals or landings differ from what it last got.
    // shownLandingsVersion_ starts at -1 and landingsVersion_ at 0, so the first pass goes through
    // even with no arrivals.
    if (arrivals != shownArrivals_ || landingsVersion_ != shownLandingsVersion_) {
        shownArrivals_ = arrivals;
        shownLandingsVersion_ = landingsVersion_;
        gallery_.setIncoming(arrivals, landings_.landings());
    }
    // The overlays get their inputs on every pass, because bounds, motion setting and cube flight
    // can change while the arrivals stay the same.
    for (auto* overlay : {mac_.get(), phone_.get()}) {
        const Edge edge = overlay == mac_.get() ? Edge::Left : Edge::Right;
        cards::PreviewOverlay::Inputs inputs;
        inputs.tabActive = active;
        inputs.reduceMotion = reduceMotion_();
        inputs.cubeFlight = root_.cube().flows().incomingFlight();
        inputs.arrivals = onEdge(arrivals, edge);
        // The queue is narrowed to Photos as well as to the edge, so arrivals queued for another
        // destination stay out of this tab's cards.
        inputs.transitArrivals = onEdge(root_.tabs().queuedArrivals(), edge, link::Destination::Photos);
        inputs.landings = landings_.landings();
        inputs.bounds = gallery_.bounds();
        inputs.bottomInset = gallery_.safeArea().bottom();
        overlay->setInputs(std::move(inputs));
    }
    following_ = false;
}

} // namespace tavrin::app
