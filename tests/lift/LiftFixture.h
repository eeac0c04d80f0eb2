/*
 * Fakes and a fixture for testing LiftController without a real photo library or connection. The
 * controller gets two routes, one over macLink, macQueue and macSide and one over their phone
 * counterparts, and both share one library, tile grid and encoder. Tests send gestures with
 * hold(), moveTo() and release(), then read what the fakes noted. Picture requests, encodings and
 * bottom drops stay pending until the test answers them, while sends and deletions give their
 * result without waiting for it.
 */
#pragma once

#include "../outgoing/FakeOutgoingLink.h"
#include "lift/LiftController.h"
#include "photos/ImportError.h"
#include "platform/runtime/Scheduler.h"

#include <QHash>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavrin::lift::testing {

// A route's link with the live preview's rules of the real one: a pose out of range or a link that
// cannot preview is ignored, the first picture of a preview and of an item stays, a released preview
// is kept by a clear while dragging.
class FakeLiftLink final : public LiftLink {
public:
    link::Status status() const override { return linkStatus; }
    bool hasPairing() const override { return paired; }
    bool isTransferring() const override { return transferring; }
    // Both must hold: a linkStatus other than Connected stops previews even while canPreview stays
    // true.
    bool canPreviewFiles() const override { return canPreview && linkStatus == link::Status::Connected; }
    bool supportsBatches() const override { return batches; }
    bool supportsHighResolutionPreview() const override { return highResolution; }
    bool supportsPhotoTransfer() const override { return photoTransfer; }
    bool receivesTrustedFilesOnly() const override { return trustedOnly; }
    bool completingPairing() const override { return completing; }
    void requestSetup() override { calls.push_back("setup"); }

    const std::optional<link::TavrinFilePreview>& localFilePreview() const override { return preview; }
    void trackFilePreview(const QUuid& id, const link::TavrinFilePreview::Pose& pose) override {
        // A refused pose leaves no trace, so poses holds just the accepted ones, in order.
        if (!canPreviewFiles() || !pose.isValid()) {
            return;
        }
        // A new id replaces the whole preview. Items, pictures and releasedAt of the old one are
        // gone, and late answers for the old id no longer match in the setters below.
        if (!preview || preview->id != id) {
            preview = link::TavrinFilePreview{};
            preview->id = id;
        }
        preview->pose = pose;
        poses.push_back(pose);
    }
    void setFilePreviewItems(const std::vector<link::TavrinFilePreview::Item>& items, const QUuid& id) override {
        if (preview && preview->id == id) {
            // The list is replaced as a whole, so a picture set on an earlier item lasts only if
            // the new item carries it.
            preview->items = items;
            calls.push_back("items " + std::to_string(items.size()));
        }
    }
    void setFilePreviewImage(const std::optional<QByteArray>& image, const QUuid& id) override {
        if (image && preview && preview->id == id && !preview->image) {
            preview->image = image;
            // The bytes are logged as text, which reads well with FakeEncoder's answers, for
            // example "image jpeg 640".
            calls.push_back("image " + image->toStdString());
        }
    }
    void setFilePreviewItemImage(const std::optional<QByteArray>& image, const QUuid& itemID, const QUuid& id) override {
        if (!batches || !image || !preview || preview->id != id) {
            return;
        }
        for (auto& item : preview->items) {
            // Only items already given to setFilePreviewItems can match; a picture that comes
            // before its item is dropped without a log entry.
            if (item.id == itemID && !item.image) {
                item.image = image;
                calls.push_back("item image " + image->toStdString());
            }
        }
    }
    void clearFilePreview(bool onlyWhileDragging) override {
        // Nothing in this fake sets releasedAt, so a test that needs a released preview sets it on
        // the preview field itself. "clear" is logged only when a preview was really removed.
        if (preview && (!onlyWhileDragging || !preview->releasedAt)) {
            preview.reset();
            calls.push_back("clear");
        }
    }

    link::Status linkStatus = link::Status::Connected;
    bool paired = true;
    bool transferring = false;
    bool canPreview = true;
    bool batches = true;
    bool highResolution = true;
    bool photoTransfer = true;
    bool trustedOnly = false;
    bool completing = false;
    std::optional<link::TavrinFilePreview> preview;
    std::vector<link::TavrinFilePreview::Pose> poses;
    std::vector<std::string> calls;
};

// Never used to send here: the fake library sends.
class UnusedSendLink final : public photos::PhotoSendLink {
public:
    link::Role role() const override { return link::Role::Phone; }
    link::Status status() const override { return link::Status::Connected; }
    bool sharingOnly() const override { return false; }
    bool shareSession() const override { return false; }
    bool phonePeer() const override { return false; }
    bool supportsPhotoTransfer() const override { return true; }
    bool supportsBatches() const override { return true; }
    Task<std::optional<double>> sendFile(link::FileSend, CancellationToken) override { co_return std::nullopt; }
};

// A side of the surface: the pull grows from 0 at `zone` points from its edge to 1 at the edge.
struct FakeSide {
    bool left = true;
    double windowWidth = 400;
    double zone = 200;
    std::vector<std::string> calls;
    std::vector<std::optional<double>> tracked;
    std::vector<std::function<void(bool)>> bottomDrops;

    // With the default width and zone, the left side gives 1 - 50 / 200 = 0.75 at x = 50 and the
    // right side gives the same at x = 350. Farther than 200 points from the edge the clamp gives
    // 0, and beyond the edge 1.
    double pull(double x) const {
        const double distance = left ? x : windowWidth - x;
        return std::clamp(1 - distance / zone, 0.0, 1.0);
    }

    // The functions hold a pointer to this side, so it must outlive every table made from it. Each
    // call builds a new table, but all of them write to the same logs, so it does not matter how
    // often a route asks.
    surface::TavrinControls controls() {
        surface::TavrinControls table;
        table.liftFeedback = [this] { calls.push_back("lift feedback"); };
        table.trackHeldFile = [this](QPointF, std::optional<surface::TavrinBottomTarget> target) {
            calls.push_back(target ? "hold bottom" : "hold");
        };
        table.endFileHold = [this] { calls.push_back("end hold"); };
        table.track = [this](std::optional<double> x) {
            // A call without a position is recorded too, and answers with a pull of 0.
            tracked.push_back(x);
            return x ? pull(*x) : 0.0;
        };
        table.trackBottom = [this](std::optional<double> pull) { calls.push_back(pull ? "bottom" : "bottom off"); };
        table.setFileDropReady = [this](bool ready) { calls.push_back(ready ? "ready" : "not ready"); };
        table.cancel = [this] { calls.push_back("cancel"); };
        table.endInvitationDrag = [this](bool done) { calls.push_back(done ? "invitation done" : "invitation"); };
        table.release = [] { return 5.0; };
        table.releaseBottom = [this](QPointF, bool, std::function<void(bool)> completion) {
            calls.push_back("release bottom");
            // Kept, not run: the drop stays open until the test calls the completion with true or
            // false.
            bottomDrops.push_back(std::move(completion));
        };
        table.beginSending = [this](QPointF) { calls.push_back("begin sending"); };
        table.finish = [this](bool ok, std::optional<double>) { calls.push_back(ok ? "finished" : "failed"); };
        return table;
    }
    // How many times a call was made.
    long count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }
};

class FakeLibrary final : public LiftLibrary {
public:
    // png sets both the file name's ending and the type identifier, so the two agree whichever one
    // is looked at. Adding an id again replaces the asset stored under it.
    photostore::AssetRef add(const QString& id, bool png = false) {
        auto asset = std::make_shared<photostore::Asset>();
        asset->localIdentifier = id;
        asset->mediaType = photostore::MediaType::Image;
        photostore::AssetResource original;
        original.assetLocalIdentifier = id;
        original.originalFilename = id + (png ? QStringLiteral(".PNG") : QStringLiteral(".JPG"));
        original.typeIdentifier = png ? QStringLiteral("public.png") : QStringLiteral("public.jpeg");
        asset->resources.push_back(original);
        assets.insert(id, asset);
        return asset;
    }

    photostore::AssetRef asset(const QString& id) const override { return assets.value(id); }
    // Nothing is cached until a test fills thumbnails. An entry holding a null image still counts
    // as cached, because only the key is checked.
    std::optional<QImage> cachedThumbnail(const photostore::Asset& asset) const override {
        if (thumbnails.contains(asset.localIdentifier)) {
            return thumbnails.value(asset.localIdentifier);
        }
        return std::nullopt;
    }
    // Only queued. The test answers by calling the entry's done, in whatever order it likes or not
    // at all, and pixelLimit shows the size that was asked for.
    void requestImage(const photostore::AssetRef& asset, int pixelLimit, std::function<void(QImage)> done) override {
        imageRequests.push_back({asset->localIdentifier, pixelLimit, std::move(done)});
    }
    void requestPng(const photostore::AssetRef& asset, int pixelLimit,
                    std::function<void(photos::PngPhotoPreview::Outcome)> done) override {
        pngRequests.push_back({asset->localIdentifier, pixelLimit, std::move(done)});
    }
    Task<> deleteFromLibrary(QStringList ids) override {
        // Sorted so that the order of selection does not matter when a test compares. The order is
        // that of text: P10 comes before P2.
        ids.sort();
        // Noted before the error below, so a deletion that fails still shows up as an attempt.
        deletions.push_back(ids);
        if (deletionError) {
            throw photos::PhotoStoreFailure(*deletionError);
        }
        co_return;
    }
    Task<> refreshAndWait() override {
        ++refreshes;
        co_return;
    }
    // With failSends the names are logged and the task throws before any id is acknowledged.
    // Otherwise every id is acknowledged with 7.0 and the task then returns the same 7.0, so a
    // send that succeeds for only some photos cannot be played with this fake.
    Task<std::optional<double>> send(std::vector<photostore::AssetRef> sent, std::vector<QUuid> ids,
                                     photos::PhotoSendLink&, photos::PhotoSender::Acknowledge acknowledge,
                                     CancellationToken) override {
        std::vector<QString> names;
        for (const auto& each : sent) {
            names.push_back(each->localIdentifier);
        }
        sends.push_back(names);
        if (failSends) {
            throw std::runtime_error("send failed");
        }
        for (const auto& id : ids) {
            acknowledge(id, 7.0);
        }
        co_return 7.0;
    }

    struct ImageRequest {
        QString asset;
        int pixelLimit;
        std::function<void(QImage)> done;
    };
    struct PngRequest {
        QString asset;
        int pixelLimit;
        std::function<void(photos::PngPhotoPreview::Outcome)> done;
    };
    QHash<QString, photostore::AssetRef> assets;
    QHash<QString, QImage> thumbnails;
    std::vector<ImageRequest> imageRequests;
    std::vector<PngRequest> pngRequests;
    std::vector<std::vector<QString>> sends;
    bool failSends = false;
    std::vector<QStringList> deletions;
    std::optional<photostore::PhotoError> deletionError;
    int refreshes = 0;
};

class FakeTiles final : public LiftTiles {
public:
    std::optional<QRectF> frame(const QString& asset, const QRectF& area) const override {
        const auto found = frames.find(asset);
        // QRectF::intersects wants a shared area, so a tile that only touches the edge is not
        // found: P20 starts at y 800 and does not count in bounds that end at 800.
        if (found == frames.end() || !area.intersects(found->second)) {
            return std::nullopt;
        }
        return found->second;
    }
    QImage image(const QString& asset) const override { return images.value(asset); }
    std::optional<QRectF> windowBounds() const override { return window; }

    std::map<QString, QRectF> frames;
    QHash<QString, QImage> images;
    // Can be emptied to play tiles that have no window.
    std::optional<QRectF> window = QRectF(0, 0, 400, 800);
};

// Encodes only when the test lets it: "jpeg 640" or "png 320" for a picture of that limit.
class FakeEncoder final : public PreviewEncoder {
public:
    void encode(QImage image, int pixelLimit, bool preserveAlpha,
                std::function<void(std::optional<QByteArray>)> done) override {
        pending.push_back({std::move(image), pixelLimit, preserveAlpha, std::move(done)});
    }
    void finishAll() {
        // The queue is moved out first because a done callback may ask for another encoding, which
        // would change pending during the loop. Such new jobs wait for the next finishAll().
        auto jobs = std::move(pending);
        pending.clear();
        for (auto& job : jobs) {
            // The answer here is always bytes. To play a failed encoding, call done of a pending
            // job with std::nullopt instead.
            job.done(QByteArray(job.preserveAlpha ? "png " : "jpeg ") + QByteArray::number(job.pixelLimit));
        }
    }
    struct Job {
        QImage image;
        int pixelLimit;
        bool preserveAlpha;
        std::function<void(std::optional<QByteArray>)> done;
    };
    std::vector<Job> pending;
};

// Local identifiers, for comparing sends.
inline std::vector<QString> names(std::initializer_list<const char*> ids) {
    std::vector<QString> result;
    for (const char* id : ids) {
        result.push_back(QString::fromLatin1(id));
    }
    return result;
}

// With alpha the picture is half transparent (128 of 255) in a format that has an alpha channel;
// without it the format has none, so code that asks the image for an alpha channel gets a
// different answer for each.
inline QImage picture(int width, int height, bool alpha = false) {
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? QColor(200, 30, 30, 128) : QColor(200, 30, 30));
    return image;
}

// A Photos tab 400 x 800 with a lift controller over fakes; tiles 100 x 100 in a row at y 300.
class LiftFixture : public ::testing::Test {
protected:
    LiftFixture() {
        for (int i = 0; i < 30; ++i) {
            const QString id = QStringLiteral("P%1").arg(i);
            library.add(id);
            // Four tiles to a row: P5 has 5 % 4 = 1 and 5 / 4 = 1, so it lies at x 100, y 400. P0
            // to P19 fit in the window's height of 800; P20 to P29 start at y 800 or below.
            tiles.frames[id] = QRectF(100 * (i % 4), 300 + 100 * (i / 4), 100, 100);
        }
        make();
    }

    // The controller goes first so that it cannot react to the sends being cancelled. Each cancel
    // is followed by an advance so that the send can unwind while the links and the scheduler
    // still exist; the loop ends only when no job is left.
    ~LiftFixture() override {
        controller.reset();
        while (!outgoing->jobs().empty()) {
            outgoing->cancel(std::nullopt);
            scheduler.advance(1);
        }
        scheduler.advance(1);
    }

    // Can be called again by a test that has changed a field such as hooks or cubeID, to build a
    // controller from the present values. The old one is destroyed before the new one is built, so
    // two never work on the same fakes.
    void make() {
        controller.reset();
        // The routes differ in their last entry: the phone's setup callback counts in phoneSetups,
        // the Mac's is empty. Both use the same sendLink, so it cannot tell which route a send
        // took.
        LiftController::Environment env{
            scheduler, library, tiles, *outgoing, encoder,
            LiftRoute{&macLink, &macQueue, &sendLink, [this] { return macSide.controls(); }, {}},
            LiftRoute{&phoneLink, &phoneQueue, &sendLink, [this] { return phoneSide.controls(); },
                      [this] { phoneSetups++; }},
            hooks, cubeID, cubeArtwork, [this] { return reduceMotion; }, [] { return 34.0; }, [this] { return active; }};
        controller = std::make_unique<LiftController>(std::move(env));
    }

    // Meant for the tiles made in the constructor, 0 to 29. For another number asset() gives an
    // empty reference, while tile() throws from at().
    photostore::AssetRef asset(int i) const { return library.asset(QStringLiteral("P%1").arg(i)); }
    QRectF tile(int i) const { return tiles.frames.at(QStringLiteral("P%1").arg(i)); }

    // Only the beginning of a hold carries the picture; moveTo() and release() pass an empty
    // image. The same i must be used for all three, as each sends that tile's asset and frame
    // again.
    void hold(int i, QPointF at, const QImage& image = picture(300, 400)) {
        controller->handleHold({gestures::GestureState::Began, at}, asset(i), image, tile(i), bounds);
    }
    void moveTo(int i, QPointF at) { controller->handleHold({gestures::GestureState::Changed, at}, asset(i), {}, tile(i), bounds); }
    void release(int i, QPointF at) { controller->handleHold({gestures::GestureState::Ended, at}, asset(i), {}, tile(i), bounds); }
    void settle() { scheduler.runDue(); }
    // A send to the other phone waits for it to come back.
    void makeQueueBusy() {
        // Only the queue's link goes down. phoneLink has its own status and goes on accepting
        // previews.
        phoneQueue.setStatus(link::Status::Disconnected);
        outgoing::OutgoingSend waiting;
        waiting.link = &phoneQueue;
        // Calls made through these controls land in phoneSide.calls, along with those of the
        // controller's phone route.
        waiting.tavrin = phoneSide.controls().sendControls();
        waiting.send = [](auto, auto) -> Task<std::optional<double>> { co_return std::nullopt; };
        // The error is dropped, since the destructor cancels a send that is still waiting.
        waiting.completion = [](std::exception_ptr) {};
        // On failure ASSERT_TRUE leaves only this function; the test that called it goes on.
        ASSERT_TRUE(outgoing->enqueue(std::move(waiting)));
        scheduler.runDue();
    }

    // The order of these members matters: outgoing is created from scheduler and must stay below
    // it, and controller stands last so that everything it was built from outlives it.
    ManualScheduler scheduler;
    FakeLibrary library;
    FakeTiles tiles;
    std::shared_ptr<outgoing::PhoneOutgoingTransfer> outgoing = outgoing::PhoneOutgoingTransfer::create(scheduler);
    FakeEncoder encoder;
    UnusedSendLink sendLink;
    FakeLiftLink macLink;
    FakeLiftLink phoneLink;
    outgoing::FakeOutgoingLink macQueue{QStringLiteral("desk")};
    outgoing::FakeOutgoingLink phoneQueue{QStringLiteral("phone")};
    // With a zone of 200 on each side of a 400 wide window the two pulls never overlap: at x = 200
    // both are 0, and x = 350 pulls only towards the phone.
    FakeSide macSide{true};
    FakeSide phoneSide{false};
    int phoneSetups = 0;
    LiftHooks hooks;
    QString cubeID;
    QImage cubeArtwork;
    // This and active are read through functions in make(), so the running controller sees a
    // change the next time it asks, without a new make().
    bool reduceMotion = false;
    bool active = true;
    QRectF bounds{0, 0, 400, 800};
    std::unique_ptr<LiftController> controller;
};

} // namespace tavrin::lift::testing
