/*
 * Turns recognised touches into paging, selection and dismissal, and lays out at most three page
 * models around an index into the open viewer's assets. A change of viewer id rebuilds the pages,
 * while any other presentation change only re-announces the frame. A swipe writes scroll_
 * directly, its release starts a spring, and the spring's completion shifts the page slots by one,
 * zeroes scroll_ and reports the new photo to the presentation. settlingTurn_ holds the turn still
 * owed and settleNumber_ tells which completion may pay it, so both must change together with
 * scroll_.
 */
#include "ViewerPager.h"

#include "ViewerGeometry.h"

#include <cmath>

namespace tavrin::viewer {

using animation::Animation;
using gestures::GestureRecognizer;
using gestures::GestureState;

namespace {
// A swipe pages on past half a page, or past a tenth of one at this speed.
constexpr double kFlickSpeed = 300;
const Animation kSettle = Animation::spring(0.33, 1.0);
} // namespace

// The page's asset must not be null, which make() checks first. The image signal is connected
// after the placeholder and asset are set, so nothing is drawn from here; the first configure of
// the canvas comes from place().
ViewerPageModel::ViewerPageModel(ViewerPage page, photostore::PhotoStore& store, SerialExecutor& decoder,
                                 Scheduler& scheduler, animation::FrameClock& frames, std::shared_ptr<PageTable> pages,
                                 QObject* parent)
    : QObject(parent), page_(std::move(page)), photo_(store, decoder), canvas_(scheduler, frames) {
    // The table is how the presentation finds this canvas again by asset identifier, for the
    // flight home and for thumbnails.
    pages->record(page_.asset->localIdentifier, &canvas_);
    photo_.setPlaceholder(page_.placeholder);
    photo_.setAsset(page_.asset);
    connect(&photo_, &photos::LoadedPhoto::imageChanged, this, &ViewerPageModel::show);
}

ViewerPageModel::~ViewerPageModel() { photo_.disappear(); }

QString ViewerPageModel::title() const { return photos::photoTitle(*page_.asset); }

// Fits the photo and centres it in page-local coordinates: a 4000 by 3000 photo on a 400 by 800
// page becomes 400 by 300 at (0, 250). The page's own origin is kept apart and added only by
// windowPhotoRect().
void ViewerPageModel::place(const QRectF& page, double scale, double cornerRadius) {
    const QSizeF fitted = fittedPhotoSize(page_.asset->pixelSize, page.size());
    const QRectF rect(QPointF((page.width() - fitted.width()) * 0.5, (page.height() - fitted.height()) * 0.5), fitted);
    // Compared before the fields are overwritten, so that placing a page again in the same spot
    // emits no layoutChanged. The canvas is configured either way.
    const bool moved = rect != photoRect_ || page.topLeft() != pageOrigin_ || cornerRadius != cornerRadius_;
    photoRect_ = rect;
    pageOrigin_ = page.topLeft();
    cornerRadius_ = cornerRadius;
    photo_.setDisplayScale(scale);
    photo_.setSize(fitted);
    show();
    if (moved) {
        Q_EMIT layoutChanged();
    }
}

void ViewerPageModel::setOnScreen(bool onScreen) {
    if (onScreen) {
        photo_.appear();
    } else {
        photo_.disappear();
    }
    canvas_.setInWindow(onScreen);
}

// The canvas is given window coordinates, unlike photoRect, which is local to the page. It runs on
// each layout and whenever the loaded image changes.
void ViewerPageModel::show() {
    canvas_.configure(photo_.shownImage(), windowPhotoRect(), cornerRadius_, page_.opening);
}

// The touch coordinator starts with empty actions and gets the real ones in the body, where they
// can capture the pager. The presentation is captured by reference and must outlive the pager.
ViewerPager::ViewerPager(Services services, QObject* parent)
    : ui::GestureHandler(parent), services_(std::move(services)), scroll_(services_.scheduler),
      touches_(touches::PhotoTouches{}),
      frameTicks_(services_.frames.subscribe(0, [this](double time) { return frame(time); })) {
    auto& presentation = services_.presentation;
    touches::PhotoTouches actions;
    actions.tap = [this] { activateCurrent(); };
    actions.canTap = [&presentation] { return presentation.canSelect(); };
    actions.canHold = [this, &presentation](QPointF point) {
        return presentation.canSelect() && current() && current()->windowPhotoRect().contains(point);
    };
    actions.dismiss = [this, &presentation](const touches::PhotoGestureEvent& event) {
        presentation.handleDismiss(event, window_, kCornerRadius);
    };
    actions.hold = [this](const touches::PhotoGestureEvent& event) {
        if (auto* page = current(); page && services_.drag) {
            services_.drag(event, page->page().asset, page->canvas()->image(), page->windowPhotoRect());
        }
    };
    touches_.setActions(std::move(actions));
    touches_.install(set_);
    // Sideways swipes page; the dismiss pan takes the mostly vertical ones.
    auto& pan = set_.add<gestures::PanRecognizer>(touches::PhotoTouches::Coordinator::panDistance);
    // Sideways travel must be strictly greater: 12 across and 12 down does not start a page swipe.
    pan.shouldBegin = [](const GestureRecognizer& recognizer) {
        const QPointF moved = recognizer.location() - recognizer.startLocation();
        return std::abs(moved.x()) > std::abs(moved.y());
    };
    pan.onAction = [this](const GestureRecognizer& recognizer) {
        const double dx = recognizer.location().x() - recognizer.startLocation().x();
        switch (recognizer.state()) {
        case GestureState::Began:
        case GestureState::Changed:
            swipe(dx);
            return;
        case GestureState::Ended:
            endSwipe(dx, recognizer.velocity().x());
            return;
        // A swipe that is broken off counts as released with no travel of its own. Only the place
        // where it caught the pages is judged, so it can still settle on a neighbour that was
        // nearer at that moment.
        default:
            endSwipe(0, 0);
            return;
        }
    };
    connect(&presentation, &ViewerPresentation::changed, this, &ViewerPager::viewerChanged);
    connect(&presentation, &ViewerPresentation::frameChanged, this, &ViewerPager::frameChanged);
    // Picks up a viewer that was already open before the signals were connected.
    viewerChanged();
}

ViewerPager::~ViewerPager() = default;

ViewerMotion ViewerPager::motion() const { return services_.presentation.motion(window_, kCornerRadius); }

// The presentation also signals for selection, lift and drag changes, so the id is compared to
// keep the loaded pages through those.
void ViewerPager::viewerChanged() {
    const QString id = services_.presentation.viewerID();
    if (id != viewerID_) {
        viewerID_ = id;
        rebuild();
    }
    Q_EMIT frameChanged();
}

// The owed turn is dropped first, so a settle left over from the previous viewer cannot move the
// new pages. With no viewer open the slots simply stay empty.
void ViewerPager::rebuild() {
    const auto& viewer = services_.presentation.viewer();
    settlingTurn_ = 0;
    scroll_.set(0, std::nullopt);
    for (auto& page : pages_) {
        page.reset();
    }
    if (viewer) {
        index_ = viewer->index;
        pages_[1] = make(pageAt(*viewer, index_));
        pages_[0] = make(pageBefore(*viewer, index_));
        pages_[2] = make(pageAfter(*viewer, index_));
    }
    placePages();
    Q_EMIT pagesChanged();
}

// Returns null past either end of the assets, for a page without an asset, while the store is
// still opening and when no viewer is open. Callers treat a null slot as having no neighbour.
std::unique_ptr<ViewerPageModel> ViewerPager::make(std::optional<ViewerPage> page) {
    photostore::PhotoStore* store = services_.store ? services_.store() : nullptr;
    const auto& viewer = services_.presentation.viewer();
    if (!page || !page->asset || store == nullptr || !viewer) {
        return nullptr;
    }
    return std::make_unique<ViewerPageModel>(std::move(*page), *store, services_.decoder, services_.scheduler,
                                             services_.frames, viewer->pages);
}

void ViewerPager::place(QRectF window, double scale) {
    window_ = window;
    scale_ = scale;
    placePages();
}

void ViewerPager::placePages() {
    if (window_.isEmpty()) {
        return;
    }
    // In a window 400 points wide the stride is 410, so the pages rest at -410, 0 and 410. Only
    // the middle one takes the drag's corner radius.
    for (int slot = 0; slot < 3; ++slot) {
        if (auto& page = pages_[std::size_t(slot)]) {
            // Each page lays out where it rests; the swipe moves the pages together.
            const QRectF rest = window_.translated((slot - 1) * pageStride(), 0);
            page->place(slot == 1 ? window_ : rest, scale_, slot == 1 ? motion().cornerRadius : 0);
            // Neighbours count as on screen too, after their size is known, so they need not wait
            // to be swiped in.
            page->setOnScreen(true);
        }
    }
}

void ViewerPager::swipe(double translation) {
    if (!services_.presentation.isOpen()) {
        return;
    }
    if (!swiping_) {
        // A swipe that catches the pages still settling toward a neighbour turns that page first and
        // starts from where the pages are, so a quick run of swipes pages once each.
        const double at = scroll();
        // Both the scroll value and the owed turn are read before turnPage(), which zeroes them.
        // swiping_ must still be false here, or turnPage() would refuse.
        const int turning = settlingTurn_;
        ++settleNumber_; // the settle's own completion now turns nothing
        turnPage();
        // With a stride of 410 and pages caught at -300 on their way to the next one, the turn
        // moves every rest position by 410, so the swipe starts from 110 and nothing jumps on
        // screen.
        swipeOrigin_ = turning != 0 ? at + turning * pageStride() : at;
    }
    swiping_ = true;
    const double moved = swipeOrigin_ + translation;
    // No page beyond either end: the pages follow the finger at a third of its travel.
    const bool blocked = (moved > 0 && !pages_[0]) || (moved < 0 && !pages_[2]);
    scroll_.set(blocked ? moved / 3 : moved, std::nullopt);
    frameTicks_.wake();
    Q_EMIT frameChanged();
}

// With a stride of 410, a release beyond 205 points pages at any speed, and one beyond 41 pages
// only when faster than kFlickSpeed in the direction of travel. The travel judged is the finger's,
// not the third shown at an end.
void ViewerPager::endSwipe(double translation, double velocity) {
    if (!swiping_) {
        return;
    }
    swiping_ = false;
    const double stride = pageStride();
    const double moved = swipeOrigin_ + translation;
    swipeOrigin_ = 0;
    int direction = 0;
    const bool far = std::abs(moved) > stride / 2;
    const bool flicked = std::abs(moved) > stride / 10 && std::abs(velocity) > kFlickSpeed && moved * velocity > 0;
    if (far || flicked) {
        direction = moved < 0 ? 1 : -1;
    }
    // Without a neighbour the pages spring back to 0. This also guarantees that turnPage() never
    // moves index_ past an end.
    if ((direction > 0 && !pages_[2]) || (direction < 0 && !pages_[0])) {
        direction = 0;
    }
    settlingTurn_ = direction;
    const int settle = ++settleNumber_;
    // The slots shift only when the spring completes; a newer settle or swipe has raised
    // settleNumber_ by then and makes this completion do nothing.
    scroll_.set(-direction * stride, kSettle, [this, settle] {
        if (settle == settleNumber_) {
            turnPage();
        }
    });
    frameTicks_.wake();
}

// Moves the surviving page models between slots, keeping their loaded photos, and makes only the
// one page that is missing. The page pushed out of its slot is destroyed.
void ViewerPager::turnPage() {
    const auto& viewer = services_.presentation.viewer();
    const int direction = settlingTurn_;
    settlingTurn_ = 0;
    if (direction == 0 || !viewer || swiping_) {
        return;
    }
    if (direction > 0) {
        pages_[0] = std::move(pages_[1]);
        pages_[1] = std::move(pages_[2]);
        ++index_;
        pages_[2] = make(pageAfter(*viewer, index_));
    } else {
        pages_[2] = std::move(pages_[1]);
        pages_[1] = std::move(pages_[0]);
        --index_;
        pages_[0] = make(pageBefore(*viewer, index_));
    }
    // Zeroing the scroll and laying the pages out again belong together: a page resting at 410
    // under a scroll of -410 now rests at 0 under 0, the same place on screen.
    scroll_.set(0, std::nullopt);
    placePages();
    Q_EMIT pagesChanged();
    // Told last, because the presentation answers with a changed signal that comes back to
    // viewerChanged(); the id is the same, so nothing is rebuilt.
    if (pages_[1]) {
        services_.presentation.didPage(pages_[1]->page().asset);
    }
}

void ViewerPager::activateCurrent() {
    if (current() && services_.presentation.canSelect()) {
        services_.presentation.togglePhoto(current()->page().asset);
    }
}

void ViewerPager::sendCurrent() {
    if (current() && services_.send) {
        services_.send(current()->page().asset);
    }
}

void ViewerPager::dismiss() { services_.presentation.dismissViewer(window_, kCornerRadius, QPointF(0, 0)); }

// Returns true while the spring still runs. Code that sets scroll_ outside a running animation
// wakes the ticks itself.
bool ViewerPager::frame(double time) {
    Q_EMIT frameChanged();
    return scroll_.isAnimating(time);
}

} // namespace tavrin::viewer
