/*
 * Holds the Photos tab's state and turns changes to it into a new build of the grid. Setters such
 * as setLift() store their value and call rebuild(), which snapshots everything through state(),
 * works out a GalleryGridPlan, hands gridInputs() to the grid and then brings the footer up to
 * date. The grid is made in the first rebuild() that finds both the library and a thumbnail
 * loader, and is updated in place after that. Its reports come back through the callbacks set in
 * gridInputs(), and some of these start another rebuild().
 */
#include "GalleryView.h"

#include "BottomAlignedGridLayout.h"
#include "GridGeometry.h"
#include "NoGridThumbnails.h"
#include "surface/ui/FollowedObject.h"

#include <QLoggingCategory>

namespace tavrin::gallery {

namespace {

Q_LOGGING_CATEGORY(lcGallery, "local.tavrin-vask.Gallery")

} // namespace

// The reselect helper gets a function instead of a pointer because photos_ can still be null here:
// refreshLibrary() makes it only once the store is there.
GalleryView::GalleryView(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      recovery_(services_.scheduler, services_.frames, services_.announce),
      reselect_(
          services_.scheduler, [this] { return photos_.get(); }, tiles_, [this] { Q_EMIT footerChanged(); }) {
    hold_ = [](const HoldSample& sample, const photostore::AssetRef& asset, const QImage&, const QRectF& tile,
               const QRectF&) {
        // The start and the end of each hold; its moves would flood the log.
        if (sample.state != gestures::GestureState::Changed) {
            qCInfo(lcGallery).noquote() << "drag of photo" << asset->localIdentifier
                                        << gestures::gestureStateName(sample.state) << "from tile" << tile;
        }
    };
    refreshLibrary();
}

GalleryView::~GalleryView() {
    // Goes first, while the members its callbacks use are still alive. reset() clears the pointer
    // before deleting, so a callback such as placeHandle() finds no grid instead of a
    // half-destroyed one.
    grid_.reset();
}

void GalleryView::refreshLibrary(bool force) {
    if (!photos_) {
        photostore::PhotoStore* store = services_.store ? services_.store() : nullptr;
        if (!store) {
            // The store is not open yet. Nothing has been made, so a later call starts again from
            // here.
            return;
        }
        photos_ = std::make_unique<photos::TavrinPhotos>(*store, services_.scheduler, services_.container);
        connect(photos_.get(), &photos::TavrinPhotos::assetsChanged, this, [this] {
            if (!photos_->assets().result()) {
                // With no fetched list, the first frame counts as not shown, and the grid has to
                // report it again through the initialFrameReady callback.
                initialFrameReady_ = false;
            }
            rebuild();
        });
        connect(photos_.get(), &photos::TavrinPhotos::authorizationChanged, this, [this] { rebuild(); });
        connect(photos_.get(), &photos::TavrinPhotos::recentChanged, this, [this] { rebuild(); });
        // Without a loader every tile says it has no picture: the recent cache's pictures and empty
        // tiles are drawn.
        thumbnails_ = services_.thumbnails ? services_.thumbnails(*photos_)
                                           : std::make_unique<NoGridThumbnails>(services_.scheduler);
    }
    photos_->refresh(force);
    // Runs whether or not the refresh changed anything, so a library made just now can get its
    // grid at once.
    rebuild();
}

void GalleryView::setGeometry(const QMarginsF& safeArea, const QRectF& bounds, double scale) {
    if (safeArea == safeArea_ && bounds == bounds_ && scale == scale_) {
        return;
    }
    safeArea_ = safeArea;
    bounds_ = bounds;
    scale_ = scale;
    // Comes after the new values are stored, which it compares, and before rebuild(), which reads
    // the effective insets.
    insets_.unlockIfRestored(viewerOpen_, safeArea_, bounds_.width());
    rebuild();
}

void GalleryView::setViewer(bool open, std::optional<QString> displayedAsset, bool dismissing) {
    if (open == viewerOpen_ && displayedAsset == displayedAsset_ && dismissing == viewerDismissing_) {
        return;
    }
    viewerOpen_ = open;
    viewerDismissing_ = dismissing;
    displayedAsset_ = std::move(displayedAsset);
    // The viewer's closing can end the freeze as well as a geometry change can, so both setters
    // check.
    insets_.unlockIfRestored(viewerOpen_, safeArea_, bounds_.width());
    rebuild();
}

void GalleryView::setSavingCapture(bool saving) {
    if (saving != savingCapture_) {
        savingCapture_ = saving;
        rebuild();
    }
}

void GalleryView::setTabActive(bool active) {
    recovery_.setTabActive(active);
}

void GalleryView::freezeForViewer() {
    // Keeps the insets and width in effect at this moment, so call it before the viewer changes
    // the live ones.
    insets_.freeze(insets_.effective(safeArea_), bounds_.width());
    tiles_.stopScroll();
}

// There is no check for an equal value: each call rebuilds. `animated` reaches only an existing
// grid; the rebuild that makes the grid drops it.
void GalleryView::setLift(std::optional<GalleryLift> lift, bool animated) {
    lift_ = std::move(lift);
    rebuild(animated);
}

void GalleryView::setReleasedTiles(QHash<QUuid, QString> released, bool animated) {
    releasedTiles_ = std::move(released);
    rebuild(animated);
}

// Replaces the whole set. Identifiers also leave it one report at a time, when the grid calls
// didRemoveAssets.
void GalleryView::setDeletingAssets(QSet<QString> assets) {
    deletingAssets_ = std::move(assets);
    rebuild();
}

void GalleryView::setCaptureSlots(std::vector<GalleryCaptureSlot> slots) {
    captureSlots_ = std::move(slots);
    rebuild();
}

// Both are stored before the single rebuild, so no plan is made from new arrivals with old
// landings.
void GalleryView::setIncoming(std::vector<link::PreviewArrival> arrivals, QHash<QUuid, cards::PhotoLanding> landings) {
    arrivals_ = std::move(arrivals);
    landings_ = std::move(landings);
    rebuild();
}

void GalleryView::setReturningCards(bool returning) {
    if (returning == returningCards_) {
        return;
    }
    returningCards_ = returning;
    rebuild();
}

void GalleryView::setRipple(surface::TavrinRippleState* ripple) {
    // The light moves on every frame while it shows: the grid hears only that, not a whole new build.
    const bool followed =
        surface::followObject(*this, ripple_, ripple, [this](surface::TavrinRippleState& next) {
            connect(&next, &surface::TavrinRippleState::changed, this, [this] {
                // The light may change before there is a grid; the grid then takes the current
                // ripple from gridInputs() when it is made.
                if (grid_ && ripple_) {
                    grid_->setRipple(ripple_->ripple());
                }
            });
        });
    if (!followed) {
        return;
    }
    // Carries the new ripple to the grid, or a default one when it was set to null.
    rebuild();
    Q_EMIT rippleChanged();
}

// Without a library the photo fields keep their defaults, while the rest is filled in as usual.
GalleryGridState GalleryView::state() const {
    GalleryGridState state;
    if (photos_) {
        state.authorization = photos_->authorization();
        // Tells a library not read yet from an empty one: the latter is fetched but has no photos.
        state.fetched = photos_->assets().result() != nullptr;
        state.hasPhotos = !photos_->assets().isEmpty();
        // Points into photos_ without copying, so the state is for immediate use, as in rebuild(),
        // and not for keeping.
        state.recent = &photos_->recent();
    }
    const GridInsets insets = insets_.effective(safeArea_);
    // The same calculation as in gridInputs(), so the plan and the grid count on the same number
    // of recent photos.
    state.recentCapacity = BottomAlignedGridLayout::recentCapacity(bounds_.size(), insets.bottom, scale_);
    // At 390 points and scale 3 a tile is (390 - 12) / 3 = 126 points wide, which asks for 378
    // pixels.
    state.thumbnailPixels = thumbnailPixels(tileSide(bounds_.width(), scale_), scale_);
    state.initialFrameReady = initialFrameReady_;
    state.deletingAssets = deletingAssets_;
    state.lift = lift_;
    state.releasedTiles = releasedTiles_;
    state.captureSlots = captureSlots_;
    state.viewerOpen = viewerOpen_;
    state.savingCapture = savingCapture_;
    state.displayedAsset = displayedAsset_;
    state.arrivals = arrivals_;
    state.landings = landings_;
    state.returningCards = returningCards_;
    return state;
}

// Reads plan_, so rebuild() must have stored the new plan before calling this.
GalleryGridInputs GalleryView::gridInputs() {
    GalleryGridInputs inputs;
    const GridInsets insets = insets_.effective(safeArea_);
    if (photos_) {
        inputs.assets = photos_->assets();
    }
    inputs.cachedPhotos = plan_.cachedPhotos;
    inputs.topInset = insets.top;
    inputs.bottomInset = insets.bottom;
    inputs.recentCapacity = BottomAlignedGridLayout::recentCapacity(bounds_.size(), insets.bottom, scale_);
    inputs.showsCells = plan_.showsCells;
    inputs.hiddenAssets = plan_.hiddenAssets;
    inputs.dimmedAssets = plan_.dimmedAssets;
    inputs.deletingAssets = deletingAssets_;
    inputs.ripple = ripple_ ? ripple_->ripple() : surface::PhoneTavrinRipple{};
    inputs.captureSlots = captureSlots_;
    inputs.canAddToDrag = canAddToStack(lift_);
    inputs.arrivingAssets = plan_.arrivingAssets;
    inputs.canScroll = plan_.canScroll;
    // Copied by value: the two functions keep this build's answer, and a changed plan reaches the
    // grid with the next inputs.
    const bool interact = plan_.canInteract;
    inputs.canSelect = [interact] { return interact; };
    inputs.canLift = [interact] { return interact; };
    // Becomes null when the view is destroyed, so a callback kept longer than the view does
    // nothing.
    QPointer<GalleryView> self(this);
    inputs.viewerVisible = viewerOpen_;
    inputs.open = [self](std::size_t position, const photostore::AssetRef& asset, const QImage& image,
                         const QRectF& tile) {
        // The handler is looked up at the time of the tap, so one set after the grid was made
        // works without a rebuild.
        if (self && self->open_) {
            self->open_(position, asset, image, tile);
        }
    };
    inputs.drag = [self](const HoldSample& sample, const photostore::AssetRef& asset, const QImage& image,
                         const QRectF& tile) {
        if (self && self->hold_) {
            // Passes the gallery's rectangle as it is at this sample, not as it was when the
            // inputs were built.
            self->hold_(sample, asset, image, tile, self->bounds_);
        }
    };
    inputs.addToDrag = [self](const photostore::AssetRef& asset, const QImage& image, const QRectF& tile) {
        if (self && self->addToStack_) {
            self->addToStack_(asset, image, tile);
        }
    };
    inputs.send = [self](const photostore::AssetRef& asset) {
        if (self && self->send_) {
            self->send_(asset);
        }
    };
    inputs.initialFrameReady = [self] {
        // Only the first report counts. rebuild() gives the grid new inputs, and without this
        // check a repeated report could go round in circles.
        if (self && !self->initialFrameReady_) {
            self->initialFrameReady_ = true;
            self->rebuild();
        }
    };
    inputs.didRemoveAssets = [self](const QSet<QString>& ids) {
        if (self) {
            // The photos are gone from the grid, so they no longer need marking as being deleted.
            self->deletingAssets_.subtract(ids);
            self->rebuild();
        }
    };
    return inputs;
}

void GalleryView::rebuild(bool animated) {
    const GalleryGridPlan plan = GalleryGridPlan::of(state());
    // Compared before plan_ is overwritten. These are the two plan values behind the properties
    // that changed() notifies.
    const bool shownChanged = plan.overlay != plan_.overlay || plan.showsCells != plan_.showsCells;
    plan_ = plan;
    if (photos_ && thumbnails_) {
        if (!grid_) {
            // These functions use photos_ through the view, which is why the grid must go before
            // the library does.
            RecentThumbnails recent{
                [this](const photostore::Asset& asset, int pixels) { return photos_->cachedThumbnail(asset, pixels); },
                [this](const photostore::Asset& asset, int pixels) { return photos_->needsRecentThumbnail(asset, pixels); },
                [this](QImage image, const photostore::Asset& asset, int pixels) {
                    photos_->cacheThumbnail(std::move(image), asset, pixels);
                },
            };
            grid_ = std::make_unique<GalleryGridController>(services_.scheduler, services_.frames, *thumbnails_,
                                                            std::move(recent), tiles_, gridInputs());
            grid_->setScrollObserver([this] { placeHandle(); });
            // The grid gives back library lists it has finished with, and the library releases
            // them.
            grid_->setListRelease([this](photos::PhotoAssets list) { photos_->release(std::move(list)); });
            Q_EMIT gridChanged();
        } else {
            grid_->update(gridInputs(), animated);
        }
        // Taken from the grid's own inputs, so the library keeps as many recent photos as the grid
        // has room for.
        photos_->setRecentCapacity(grid_->inputs().recentCapacity);
    }
    if (shownChanged) {
        Q_EMIT changed();
    }
    // Outside the library check: the camera row and burn prompt follow the state even while the
    // store is opening.
    followFooter();
}

void GalleryView::followFooter() {
    Footer footer;
    footer.camera = cameraRowLook(viewerOpen_, lift_, viewerDismissing_, savingCapture_);
    // Without a lift the prompt is the one for a default GalleryLift.
    footer.burnPrompt = lift_ ? gallery::burnPrompt(*lift_) : gallery::burnPrompt(GalleryLift{});
    footer.burnHeld = lift_ && lift_->stage == GalleryLift::Stage::Held;
    // The plume and toast sit 6 points above the footer's inset.
    recovery_.setFooter(bounds_.width(), insets_.effective(safeArea_).bottom + 6);
    // The width and inset are not part of Footer, so recovery_ is told on each pass, while the
    // signal waits for a visible difference.
    if (footer != footer_) {
        footer_ = std::move(footer);
        Q_EMIT footerChanged();
    }
}

void GalleryView::placeHandle() {
    std::optional<QRectF> frame;
    if (const auto content = grid_ ? grid_->scrollHandleFrame() : std::nullopt) {
        // From content to view coordinates: a handle at y 1200 with the content scrolled to 1000
        // is shown at 200.
        frame = content->translated(-grid_->view().contentOffset());
    }
    // An absent frame counts as a value here, so the end of scrubbing is signalled once and hides
    // the handle.
    if (frame != handleFrame_) {
        handleFrame_ = frame;
        Q_EMIT handleChanged();
    }
}

} // namespace tavrin::gallery
