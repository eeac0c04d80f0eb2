#pragma once

#include "../lift/LiftFixture.h"
#include "platform/animation/FrameClock.h"
#include "platform/photostore/FetchResult.h"
#include "viewer/AssetVideoFile.h"
#include "viewer/ViewerPresentation.h"
#include "viewer/ZoomCanvas.h"

#include <map>
#include <memory>

namespace tavrin::viewer::testing {

// A library whose answers the test gives.
class FakeVideoItems final : public VideoItemSource {
public:
    RequestId requestPlayerItem(const photostore::AssetRef&, std::function<void(std::optional<QUrl>)> done) override {
        pending[++last] = std::move(done);
        return last;
    }
    void cancel(RequestId id) override { cancelled.push_back(id); }
    void release(RequestId id) override { released.push_back(id); }
    void answer(RequestId id, std::optional<QUrl> file) { pending.at(id)(std::move(file)); }

    RequestId last = 0;
    std::map<RequestId, std::function<void(std::optional<QUrl>)>> pending;
    std::vector<RequestId> cancelled;
    std::vector<RequestId> released;
};


// The lift's Photos tab of 400 x 800 (tiles of 100 points, four to a row from y 300) with the viewer
// over it: thirty photos P0 ... P29, P3 a video, P5 of unknown size.
class ViewerFixture : public lift::testing::LiftFixture {
protected:
    ViewerFixture() {
        std::vector<photostore::AssetRef> list;
        for (int i = 0; i < 30; ++i) {
            auto made = std::make_shared<photostore::Asset>(*library.asset(QStringLiteral("P%1").arg(i)));
            made->mediaType = i == 3 ? photostore::MediaType::Video : photostore::MediaType::Image;
            made->pixelSize = i == 5 ? QSize() : QSize(400, 300);
            library.assets.insert(made->localIdentifier, made);
            list.push_back(made);
        }
        assets = photos::PhotoAssets::ordered(
            std::make_shared<const photostore::FetchResult>(photostore::FetchOptions{}, std::move(list), 1));
        makeViewer();
    }
    ~ViewerFixture() override {
        canvas.reset();
        presentation.reset();
    }

    void makeViewer() {
        presentation.reset();
        ViewerPresentation::Environment env{scheduler, frames, *controller, tiles, library,
                                            [this] { return assets; },
                                            [this](double opacity, double duration) { chrome.push_back({opacity, duration}); },
                                            [this] { return reduceMotion; }, [this] { return savingCapture; },
                                            [this] { ++frozen; }, &videos};
        presentation = std::make_unique<ViewerPresentation>(std::move(env));
    }

    // Opens the viewer on Pi from its tile, with the tile's picture unless told otherwise.
    void open(int i, bool withPicture = true) {
        presentation->openViewer(assets, std::size_t(i), asset(i), withPicture ? lift::testing::picture(100, 100) : QImage(),
                                 tile(i));
    }
    // Gives the displayed page a canvas showing a picture, as a page on screen does.
    void showPage(int i) {
        canvas = std::make_unique<ZoomCanvas>(scheduler, frames);
        canvas->configure(lift::testing::picture(400, 300), QRectF(0, 250, 400, 300), 0, nullptr);
        presentation->viewer()->pages->record(QStringLiteral("P%1").arg(i), canvas.get());
    }
    void drag(gestures::GestureState state, QPointF translation, QPointF velocity = {}) {
        presentation->handleDismiss({state, QPointF(200, 400) + translation, translation, velocity}, bounds, 38);
    }

    struct Chrome {
        double opacity;
        double duration;
    };
    animation::FrameClock frames{scheduler};
    FakeVideoItems videos;
    photos::PhotoAssets assets;
    std::vector<Chrome> chrome;
    bool savingCapture = false;
    int frozen = 0;
    std::unique_ptr<ZoomCanvas> canvas;
    std::unique_ptr<ViewerPresentation> presentation;
};

} // namespace tavrin::viewer::testing
