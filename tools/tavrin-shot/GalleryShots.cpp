/*
 * Sets up a photo library in memory, opens the Gallery tab over it and brings the tab into the
 * state the scene describes. The scheduler runs on the system clock, so time cannot be moved on by
 * hand: the steps wait with runUntil, and a past event is given an earlier start. The order is
 * access, photos, view, the scene's states, then one layout without a screen during which touches
 * are played. The request points into Parts, so the models object must live until the shot is
 * taken.
 */
#include "GalleryShots.h"

#include "ShotSurface.h"

#include "app/GalleryLiftBinding.h"
#include "gallery/GalleryView.h"
#include "lift/LiftLayer.h"
#include "lift/PhotosLiftLibrary.h"
#include "lift/WorkerPreviewEncoder.h"
#include "photos/IdentifierBox.h"
#include "platform/images/ImageBytes.h"
#include "platform/photostore/MemoryLibrary.h"
#include "platform/photostore/PhotoStore.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Scheduler.h"
#include "platform/settings/AppContainer.h"
#include "ui/collection/HeadlessCollectionHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>

namespace tavrin::shot {

namespace {

using photostore::AccessLevel;
using photostore::AuthorizationStatus;

// One colour per position, used alike for the stored photo, its thumbnail and its cached picture,
// so a tile looks the same whichever of them it is drawn from.
QImage picture(int position) {
    QImage image(QSize(60, 60), QImage::Format_RGB32);
    image.fill(galleryShotColor(position));
    return image;
}

// The thumbnails of the shot's photos, ready before the grid asks; or none at all.
class ShotThumbnails final : public gallery::GridThumbnailLoader {
public:
    // The callbacks are kept but not called: the pictures are in place before the grid asks, so
    // there is no later arrival to report.
    void setCallbacks(Callbacks callbacks) override { callbacks_ = std::move(callbacks); }
    QSize target() const override { return target_; }
    void setTarget(QSize target) override { target_ = target; }
    void resetRequests() override {}
    void clearPrepared() override {}
    // Loading, warming and cancelling do nothing, as the answers come straight from `pictures`.
    void load(const photostore::AssetRef&, bool) override {}
    void cancelPrefetch(const photostore::AssetRef&) override {}
    void endDisplaying(const photostore::AssetRef&) override {}
    void warm(const std::vector<photostore::AssetRef>&) override {}
    std::optional<Entry> entry(const QString& id) const override {
        const auto found = pictures.constFind(id);
        return found == pictures.cend() ? std::nullopt : std::optional(Entry{*found, std::nullopt});
    }
    // A photo without a picture counts as unavailable, not as still loading. With the scene's
    // thumbnails switched off this holds for every photo.
    bool isUnavailable(const QString& id) const override { return !pictures.contains(id); }

    QHash<QString, QImage> pictures;

private:
    Callbacks callbacks_;
    QSize target_;
};

// One finger holds the photo `held` until the shot is taken; another taps each of `stacked` onto
// its stack, through the grid's own touches, which go to the tab's lift.
void holdAndStack(gallery::GalleryView& view, const lift::LiftController& lift, Scheduler& scheduler, QRectF bounds,
                  const QString& held, const QStringList& stacked) {
    auto& grid = view.grid()->view();
    const auto touch = [&](gestures::PointerPhase phase, const QString& asset, int finger) {
        // A photo without a tile frame in these bounds gets no touch at all.
        if (const auto tile = view.tiles().frame(asset, bounds)) {
            grid.handlePointer({phase, finger, tile->center(), scheduler.clock().mediaTime()});
        }
    };
    touch(gestures::PointerPhase::Pressed, held, 0);
    // The lift begins some time after the press, on the real clock. The taps have to wait for it,
    // since before that there is no stack for them to join.
    runUntil([&lift] { return lift.lift().has_value(); });
    for (const QString& asset : stacked) {
        touch(gestures::PointerPhase::Pressed, asset, 1);
        touch(gestures::PointerPhase::Released, asset, 1);
    }
    // The stack is counted without the held photo, so two tapped photos make a size of 2. Each
    // photo in `stacked` therefore needs a tile in view, or the count stays short.
    runUntil([&] { return lift.lift() && lift.lift()->stack.size() == std::size_t(stacked.size()); });
    // The tapped photos' cards fly to the stack on the lift's spring: the shot shows them arrived, not
    // wherever the moment of drawing finds them.
    constexpr double kCardsArrive = 1.2;
    const double arrived = scheduler.clock().mediaTime() + kCardsArrive;
    // Finger 0 is not released afterwards, so the photo is still held when the scene is drawn.
    runUntil([&scheduler, arrived] { return scheduler.clock().mediaTime() >= arrived; });
}

} // namespace

QColor galleryShotColor(int position) {
    // The hue moves on by 37 degrees and wraps: position 1 gives 37 and position 10 gives 370 -
    // 360 = 10. As 37 and 360 share no factor, a hue comes back only after 360 positions.
    // Positions start at 0; a negative one would give a negative hue.
    return QColor::fromHsv((position * 37) % 360, 190, 235);
}

// Declared in the order of dependence: the scheduler needs the clock, both stores need the memory
// library, and the view needs the stores and the container. Members are destroyed in reverse, so
// what is used outlives its user.
struct GalleryModels::Parts {
    SystemClock clock;
    QtScheduler scheduler{clock};
    animation::FrameClock frames{scheduler};
    photostore::MemoryLibrary memory;
    // Two stores share one library. This one adds the photos as the owner; `app` is the one the
    // tab reads, and the one whose access is set in allow.
    std::unique_ptr<photostore::PhotoStore> owner =
        photostore::PhotoStore::open(memory, {.client = photostore::Client::Owner});
    std::unique_ptr<photostore::PhotoStore> app = photostore::PhotoStore::open(memory, {});
    QTemporaryDir folder;
    std::optional<AppContainer> container = AppContainer::open(folder.path());
    ui::Environment dark;
    ShotThumbnails* thumbnails = nullptr;
    std::unique_ptr<gallery::GalleryView> view;
    // Indexed by position, oldest photo first, so the last identifier is the newest photo's.
    QStringList ids;

    // The tab's photo lift, for the scenes that hold photos: its routes go to a paired desk and phone
    // that take nothing.
    struct Lift {
        // Needs the view to exist already, as the tiles and the binding are taken from it. The
        // callbacks hold `this` and the parts by reference, so the object must stay where it was
        // created, which the unique_ptr sees to.
        Lift(Parts& parts, QSizeF size)
            : queue(outgoing::PhoneOutgoingTransfer::create(parts.scheduler)),
              library([&parts] { return parts.view->photos(); }, [&parts] { return parts.app.get(); }),
              tiles(parts.view->tiles(), QRectF(QPointF(0, 0), size)),
              desk(parts.scheduler, parts.frames, QRectF(QPointF(0, 0), size), false),
              phone(parts.scheduler, parts.frames, QRectF(QPointF(0, 0), size), true),
              controller({parts.scheduler, library, tiles, *queue, encoder,
                          {&link, &queueLink, &sendLink, [this] { return desk.model().controls(); }, {}},
                          {&link, &queueLink, &sendLink, [this] { return phone.model().controls(); }, {}},
                          {}, {}, QImage(), [] { return false; }, [] { return 34.0; }, [] { return true; }}),
              layer(controller, parts.frames, [size] { return QRectF(QPointF(0, 0), size); }),
              binding(*parts.view, controller) {}

        // Members are initialised in this order, whatever the list above says: the links, queue,
        // library, tiles and surfaces come before the controller that refers to them, and the
        // layer and binding after it.
        ShotLiftLink link;
        StillOutgoingLink queueLink;
        ShotPhotoSendLink sendLink;
        std::shared_ptr<outgoing::PhoneOutgoingTransfer> queue;
        lift::PhotosLiftLibrary library;
        lift::WorkerPreviewEncoder encoder;
        app::GalleryLiftTiles tiles;
        ShotSurface desk;
        ShotSurface phone;
        lift::LiftController controller;
        lift::LiftLayer layer;
        app::GalleryLiftBinding binding;
    };
    std::unique_ptr<Lift> lift;

    void allow() {
        for (AccessLevel level : {AccessLevel::ReadWrite, AccessLevel::AddOnly}) {
            bool set = false;
            // The answer arrives through a callback that writes to a local, so the wait has to end
            // before the next turn of the loop gives that local up.
            app->setAuthorizationStatus(level, AuthorizationStatus::Authorized, [&set](auto) { set = true; });
            runUntil([&set] { return set; });
        }
    }

    void addPhotos(int count) {
        for (int position = 0; position < count; ++position) {
            // The new photo's identifier is known only inside the change block. The shared box
            // carries it out and stays alive as long as either side holds it.
            auto box = std::make_shared<photos::IdentifierBox>();
            const QByteArray data = images::encodedImage(picture(position), "PNG");
            // One day apart, so that the dates follow the positions: position 5 is taken five days
            // after position 0, and the highest position is the newest.
            const QDateTime created(QDate(2026, 1, 1).addDays(position), QTime(12, 0), Qt::UTC);
            bool done = false;
            owner->performChanges(
                [box, data, created](photostore::ChangeRequest& request) {
                    auto& creation = request.createAssetFromData(photostore::ResourceType::Photo, data);
                    creation.setCreationDate(created);
                    box->set(creation.placeholder().localIdentifier);
                },
                [&done](auto) { done = true; });
            // One photo is finished before the next is begun, which keeps the identifiers in the
            // order of the positions.
            runUntil([&done] { return done; });
            // An empty string takes the place of a missing identifier, so that later indexes still
            // match their positions.
            ids.append(box->get().value_or(QString()));
        }
    }
};

GalleryModels::GalleryModels() = default;
// The lift goes first because its tiles and binding refer to the view, and the view goes while the
// stores, container and clock it was given still exist. Without a request there are no parts to
// take down.
GalleryModels::~GalleryModels() {
    if (parts_) {
        parts_->lift.reset();
        parts_->view.reset();
    }
}

ui::ShotRequest GalleryModels::request(ui::Environment& environment, double scale) {
    parts_ = std::make_unique<Parts>();
    Parts& parts = *parts_;
    parts.dark.mirror(environment, ui::Environment::ColorScheme::Dark);
    // Access and photos come before the view is made, so the tab's first look at the library finds
    // both in place.
    parts.allow();
    parts.addPhotos(scene.photos);

    parts.view = std::make_unique<gallery::GalleryView>(gallery::GalleryView::Services{
        parts.scheduler, parts.frames, [&parts] { return parts.app.get(); }, *parts.container,
        [this, &parts](photos::TavrinPhotos&) {
            // The gallery owns the loader it gets back. The identifiers are complete by now, so
            // the loader leaves here with its pictures filled in, or with none if the scene wants
            // no thumbnails.
            auto loader = std::make_unique<ShotThumbnails>();
            parts.thumbnails = loader.get();
            for (int position = 0; scene.thumbnails && position < parts.ids.size(); ++position) {
                loader->pictures.insert(parts.ids[position], picture(position));
            }
            return loader;
        }});
    gallery::GalleryView& view = *parts.view;
    const QSize size(390, 844);
    view.setGeometry(QMarginsF(0, scene.contentTop, 0, scene.contentBottom), QRectF(QPointF(0, 0), size), 3);
    // The photos, their fetched result and the grid appear over time. They are tested in this
    // order because the assets can be asked for only once the photos exist.
    runUntil([&view] { return view.photos() && view.photos()->assets().result() && view.grid(); });

    // The newest photos' pictures kept by the recent cache, as a grid of the last run left them.
    const auto& assets = view.photos()->assets();
    // Starts at the first of the newest: 40 photos with 12 cached covers positions 28 to 39.
    // Asking for more than there are starts at 0.
    for (int position = std::max(scene.photos - scene.cachedNewest, 0); position < scene.photos; ++position) {
        view.photos()->cacheThumbnail(picture(position), *assets[std::size_t(position)], 378);
    }
    runUntil([&] {
        for (int position = std::max(scene.photos - scene.cachedNewest, 0); position < scene.photos; ++position) {
            // Reading a picture back is the proof that it was stored, so the scene goes on once
            // the last one can be found. The size has to be the 378 it was cached with.
            if (!view.photos()->cachedThumbnail(*assets[std::size_t(position)], 378)) {
                return false;
            }
        }
        return true;
    });

    std::optional<gallery::GalleryLift> lift;
    QHash<QUuid, QString> released;
    QSet<QString> deleting;
    // The first position becomes the lead and the rest its stack: 5, 3, 2 gives lead 5 with 3 and
    // 2 stacked. An empty list leaves the lift unset.
    for (int position : scene.burning) {
        if (!lift) {
            lift = gallery::GalleryLift{parts.ids[position]};
            lift->stage = gallery::GalleryLift::Stage::Burning;
        } else {
            lift->stack.push_back({parts.ids[position]});
        }
    }
    for (int position : scene.released) {
        // The key is a fresh identifier for the release itself; the photo is named by the value.
        released.insert(QUuid::createUuid(), parts.ids[position]);
    }
    for (int position : scene.deleting) {
        deleting.insert(parts.ids[position]);
    }
    view.setLift(lift);
    view.setTabActive(scene.active);
    if (scene.burnedAgo) {
        // The system clock cannot be moved forward, so the cue is dated back instead: a burn 2
        // seconds ago starts at the current time minus 2.
        view.setLastBurn(
            surface::TavrinRecoveryCue{parts.scheduler.clock().mediaTime() - *scene.burnedAgo, false});
        runUntil([&view] { return view.recovery()->toastShown(); });
    }
    view.setReleasedTiles(released);
    view.setDeletingAssets(deleting);
    if (scene.capturePlaceholder) {
        // Uses the position after the last photo, so the placeholder gets the colour the next
        // photo would have had.
        view.setCaptureSlots({{QUuid::createUuid(), std::make_shared<photos::CaptureSlot>(), picture(scene.photos)}});
    }

    // Laid out once without a screen, so the first frame the item draws is the settled one; the cards
    // over the tab find their tiles meanwhile.
    QObject* cards = nullptr;
    {
        ui::collection::HeadlessCollectionHost host(view.grid()->view(), QSizeF(size));
        runUntil([&view] {
            view.grid()->view().layoutIfNeeded();
            return view.grid()->initialFramePrepared() && view.showsCells();
        });
        if (scene.scrubTo) {
            // The scrub begins 104 points above the bottom, at y = 740 of 844, and is not ended,
            // so the grid is shown in the middle of it.
            view.grid()->scrub(gestures::GestureState::Began, size.height() - 104);
            view.grid()->scrub(gestures::GestureState::Changed, *scene.scrubTo);
            view.grid()->view().layoutIfNeeded();
        }
        for (int position : scene.pickedByCtrlClicks) {
            if (const auto tile = view.tiles().frame(parts.ids[position], QRectF(QPointF(0, 0), size))) {
                for (const auto phase : {gestures::PointerPhase::Pressed, gestures::PointerPhase::Released}) {
                    // Pointer -1 with Ctrl, apart from the fingers 0 and 1 used for stacking.
                    view.grid()->view().handlePointer(
                        {phase, -1, tile->center(), parts.scheduler.clock().mediaTime(), Qt::ControlModifier});
                }
            }
        }
        if (!scene.stackedByTaps.empty() && !parts.ids.isEmpty()) {
            QStringList stacked;
            for (int position : scene.stackedByTaps) {
                stacked.append(parts.ids[position]);
            }
            // Made only for scenes that stack photos, and not before the grid is laid out, since
            // the touches need tile frames. The newest photo is the held one, so it does not
            // belong among the tapped.
            parts.lift = std::make_unique<Parts::Lift>(parts, QSizeF(size));
            holdAndStack(view, parts.lift->controller, parts.scheduler, QRectF(QPointF(0, 0), size), parts.ids.back(),
                         stacked);
            view.grid()->view().layoutIfNeeded();
        }
        // The tiles learn whether the light reaches them where the grid lies now.
        view.setRipple(scene.ripple);
        if (scene.cards) {
            cards = scene.cards(QRectF(QPointF(0, 0), size), [&parts, &view](int position) {
                // Positions asked for by the cards count from the newest photo, unlike the scene's
                // own lists, which count from the oldest: among 40 photos, 0 is index 39 and 2 is
                // index 37.
                return view.tiles().settledFrame(parts.ids[parts.ids.size() - 1 - position]);
            });
        }
    }
    // The cards and the lift's layer are null in scenes that do not use them.
    return {QStringLiteral("tavrin.gallery"),
            QStringLiteral("GalleryTab"),
            {{QStringLiteral("environment"), QVariant::fromValue(&parts.dark)},
             {QStringLiteral("photoCards"), QVariant::fromValue<QObject*>(cards)},
             {QStringLiteral("photoLift"), QVariant::fromValue<QObject*>(parts.lift ? &parts.lift->layer : nullptr)},
             {QStringLiteral("gallery"), QVariant::fromValue<QObject*>(&view)},
             {QStringLiteral("contentTop"), scene.contentTop},
             {QStringLiteral("contentBottom"), scene.contentBottom},
             {QStringLiteral("ripple"), QVariant::fromValue(scene.ripple)},
             {QStringLiteral("active"), scene.active}},
            size,
            scale};
}

} // namespace tavrin::shot
