#pragma once

// The Photos tab as the application puts it together, in a phone-sized window of its own, for the
// benchmarks of the grid, the lift and the viewer.

#include "DeskRoute.h"
#include "ScreenRuntime.h"
#include "app/PhotosTabLift.h"
#include "gallery/GalleryView.h"
#include "platform/photostore/PhotoStore.h"
#include "platform/settings/AppContainer.h"
#include "surface/ui/SurfaceView.h"
#include "ui/Environment.h"
#include "ui/WindowFrameDriver.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <memory>

namespace tavrin::bench {

// Makes an empty photo library in `folder` whose user has granted read-write access; ends the program
// when it cannot.
void makeAuthorizedLibrary(const QString& folder);

// The tab's grid over a photo store, drawn by the tab's own QML (GalleryTab) at 390 x 844 points and scale 3,
// on the frame clock. With a desktop link the tab also has its lift toward the left edge (the edge's
// surface model with its view and light over the tab, the outgoing queue) and its photo viewer, put
// together as the application does.
// The executable imports the screens' QML modules (app/ScreenPlugins.h). Main thread.
class PhotosTabScreen {
public:
    static constexpr QSizeF kWindow{390, 844};

    struct Parts {
        ScreenRuntime& runtime;
        photostore::PhotoStore& store;
        const AppContainer& container;
        // The grid's thumbnails from the library; false: every tile without a picture.
        bool thumbnails = true;
        // The desktop's link; none: the grid alone, no lift and no viewer.
        link::TavrinLink* desk = nullptr;
    };

    explicit PhotosTabScreen(const Parts& parts);
    ~PhotosTabScreen();
    PhotosTabScreen(const PhotosTabScreen&) = delete;
    PhotosTabScreen& operator=(const PhotosTabScreen&) = delete;

    QQuickWindow& window() { return window_; }
    gallery::GalleryView& gallery() { return gallery_; }
    // The lift and the viewer; null without a desktop link.
    app::PhotosTabLift* tab() { return tab_.get(); }
    // Draws the edge's light over the tab (with a desktop link), as the workspace does; off at first.
    void showEdgeLight(bool shown);

private:
    QQuickWindow window_;
    ui::WindowFrameDriver driver_;
    ui::Environment environment_;
    gallery::GalleryView gallery_;
    QTemporaryDir scratch_;
    std::unique_ptr<DeskRoute> desk_;
    std::unique_ptr<app::PhotosTabLift> tab_;
    std::unique_ptr<surface::SurfaceView> edgeView_;
    std::unique_ptr<QQuickItem> root_;
};

} // namespace tavrin::bench
