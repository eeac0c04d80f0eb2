#pragma once

#include "photos/PhotoAssets.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin::viewer {

class ZoomCanvas;

// The zoom of the tapped tile's picture into its page, once per opening of the viewer. The page's
// canvas claims it (`started`) and calls `start` as the zoom begins and `finish` as it ends.
struct ViewerOpening {
    QRectF source; // the tapped tile, window coordinates
    QImage image; // the tile's picture, shown while zooming
    double duration = 0;
    std::function<void()> start;
    std::function<void()> finish;
    bool started = false; // never reset: an opening zooms at most once
};

// Every page's canvas by its photo's local identifier, held weakly: a page that goes leaves by itself.
class PageTable {
public:
    void record(const QString& asset, ZoomCanvas* canvas);
    ZoomCanvas* canvas(const QString& asset) const;

private:
    QHash<QString, QPointer<ZoomCanvas>> canvases_;
};

// The one open viewer of the Photos tab: the list it pages through, the page it opened on and how.
struct Viewer {
    QUuid id; // a new id builds a new pager
    photos::PhotoAssets assets;
    std::size_t index = 0; // of the first page
    photostore::AssetRef asset; // the first page's photo
    QImage placeholder; // the tapped tile's picture
    std::shared_ptr<ViewerOpening> opening; // none: the viewer opened without the zoom
    std::shared_ptr<PageTable> pages = std::make_shared<PageTable>();
};

// One page the pager asks for: its position, photo, and for the first page its placeholder and opening.
struct ViewerPage {
    std::size_t index = 0;
    photostore::AssetRef asset;
    QImage placeholder;
    std::shared_ptr<ViewerOpening> opening;
};

// The page at `index` of the viewer's current list; none past its end (the list shrank while the viewer
// was open). The first page carries the tapped tile's picture and the opening; paging back to it again
// gets them again, but a started opening does not zoom twice.
std::optional<ViewerPage> pageAt(const Viewer& viewer, std::size_t index);
// The pages beside `index`, none at either end of the list.
std::optional<ViewerPage> pageBefore(const Viewer& viewer, std::size_t index);
std::optional<ViewerPage> pageAfter(const Viewer& viewer, std::size_t index);

} // namespace tavrin::viewer
