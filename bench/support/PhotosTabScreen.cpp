/*
 * Shows the Photos tab's own QML in a window, over a photo store the caller provides, and prepares
 * an authorized library for such a store. The gallery is always there; the lift, viewer, pager and
 * edge view are built only when the caller passes a desktop link, and the scene's properties for
 * them stay null otherwise. The scene gets plain pointers to these models, so the destructor takes
 * them down in a fixed order.
 */
#include "PhotosTabScreen.h"

#include "gallery/GridThumbnails.h"
#include "gallery/NoGridThumbnails.h"
#include "LinkBench.h"
#include "WindowBench.h"
#include "photos/TavrinPhotos.h"

#include <QDir>

#include <QQmlComponent>
#include <cstdio>
#include <cstdlib>

namespace tavrin::bench {

namespace {

// The Loader creates the light only while there is a surface and showsEdgeLight is set, so a scene
// that does not show it has no light item to draw.
const char* const kScene = R"(
import QtQuick
import tavrin.gallery
import tavrin.surface
import tavrin.ui
Item {
    id: scene
    width: 390; height: 844
    property Environment environment: null
    property QtObject gallery: null
    property QtObject photoLift: null
    property QtObject photoViewer: null
    property QtObject viewerPager: null
    property SurfaceView surface: null
    property bool showsEdgeLight: false
    GalleryTab {
        anchors.fill: parent
        environment: parent.environment
        gallery: parent.gallery
        photoLift: parent.photoLift
        photoViewer: parent.photoViewer
        viewerPager: parent.viewerPager
        surface: parent.surface
        contentTop: 100
        safeTop: 47
        contentBottom: 96
        active: true
    }
    // The edge's light over the tab, as the workspace draws it.
    Loader {
        anchors.fill: parent
        active: scene.surface !== null && scene.showsEdgeLight
        sourceComponent: TavrinEffectsLight { lights: scene.surface.lights }
    }
}
)";

// Chooses between the library's real thumbnails and a source without them, which lets the grid run
// apart from thumbnail work. The second factory keeps a reference to the scheduler, which must
// outlive it.
gallery::GalleryView::ThumbnailsFactory thumbnailsOf(bool fromLibrary, Scheduler& scheduler) {
    if (fromLibrary) {
        return [](photos::TavrinPhotos& photos) { return std::make_unique<gallery::GridThumbnails>(photos); };
    }
    return [&scheduler](photos::TavrinPhotos&) { return std::make_unique<gallery::NoGridThumbnails>(scheduler); };
}

} // namespace

void makeAuthorizedLibrary(const QString& folder) {
    QDir().mkpath(folder);
    // The status is set through a store opened as the owner, which is closed again when this
    // returns.
    auto owner = photostore::PhotoStore::openNow(folder, {.client = photostore::Client::Owner});
    if (!owner) {
        fail("cannot make a photo library");
    }
    bool set = false;
    owner->setAuthorizationStatus(photostore::AccessLevel::ReadWrite, photostore::AuthorizationStatus::Authorized,
                                  [&set](auto) { set = true; });
    // The callback writes to a local, so this must not return before it has run; the wait also
    // keeps the owner open until the status is set.
    waitUntil([&set] { return set; });
}

// The store is captured by reference here and again for the lift, so it must outlive the screen.
PhotosTabScreen::PhotosTabScreen(const Parts& parts)
    : driver_(window_, parts.runtime.frames),
      gallery_(gallery::GalleryView::Services{parts.runtime.scheduler, parts.runtime.frames,
                                              [&store = parts.store] { return &store; }, parts.container,
                                              thumbnailsOf(parts.thumbnails, parts.runtime.scheduler)}) {
    Scheduler& scheduler = parts.runtime.scheduler;
    window_.resize(kWindow.toSize());
    environment_.setDisplayScale(3);
    environment_.setColorScheme(ui::Environment::ColorScheme::Dark);
    if (parts.desk) {
        desk_ = std::make_unique<DeskRoute>(scheduler, *parts.desk, kWindow);
        app::PhotosTabParts tabParts{scheduler, parts.runtime.frames, *desk_->queue, *parts.desk, desk_->queueLink,
                                     [this] { return desk_->edge.controls(); }};
        tab_ = std::make_unique<app::PhotosTabLift>(
            std::move(tabParts), gallery_, [&store = parts.store] { return &store; }, kWindow, [] { return false; },
            [] { return true; }, [] { return false; }, scratch_.path());
        // Draws the same edge model whose controls the lift uses, so both follow one state.
        edgeView_ = std::make_unique<surface::SurfaceView>(desk_->edge, parts.runtime.frames, scheduler);
        edgeView_->setEnvironment(&environment_);
    }
    QVariantMap models{{QStringLiteral("environment"), QVariant::fromValue<QObject*>(&environment_)},
                       {QStringLiteral("gallery"), QVariant::fromValue<QObject*>(&gallery_)}};
    // Without a desktop link these entries are left out, and the scene keeps the nulls it
    // declares.
    if (tab_) {
        models.insert(QStringLiteral("photoLift"), QVariant::fromValue<QObject*>(&tab_->layer()));
        models.insert(QStringLiteral("photoViewer"), QVariant::fromValue<QObject*>(&tab_->viewer()));
        models.insert(QStringLiteral("viewerPager"), QVariant::fromValue<QObject*>(&tab_->pager()));
        models.insert(QStringLiteral("surface"), QVariant::fromValue<QObject*>(edgeView_.get()));
    }
    QQmlComponent component(&parts.runtime.engine);
    component.setData(kScene, QUrl());
    // The models are set before creation completes, so the tab's bindings do not start from the
    // null defaults.
    root_.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(models)));
    if (!root_) {
        std::fprintf(stderr, "the Photos tab: %s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    // Sets the visual parent only; root_ still owns the item.
    root_->setParentItem(window_.contentItem());
}

// Without a desktop link this changes nothing on screen, because the scene also asks for a
// surface.
void PhotosTabScreen::showEdgeLight(bool shown) {
    root_->setProperty("showsEdgeLight", shown);
}

// The scene goes first, as it points to the lift's objects and the edge view. The lift and the
// view follow while desk_, whose edge both use, still exists: it is destroyed with the members,
// after this body.
PhotosTabScreen::~PhotosTabScreen() {
    root_.reset();
    tab_.reset();
    edgeView_.reset();
}

} // namespace tavrin::bench
