#include "CardsShots.h"

#include "link/presence/TavrinFilePreview.h"

#include <QPainter>

namespace tavrin::shot {

namespace {

using link::TavrinFilePreview;

// A photo of the scene: a colour of its own with a lighter band, as a 320-pixel JPEG preview.
QByteArray photo(int colour) {
    QImage image(240, 320, QImage::Format_RGB32);
    // Neighbouring numbers lie 47 degrees of hue apart, and the remainder keeps the hue within 0
    // to 359: photo 8 gets 376 - 360 = 16, and its band 46.
    image.fill(QColor::fromHsv((colour * 47) % 360, 170, 210));
    QPainter painter(&image);
    painter.fillRect(QRectF(0, 200, 240, 60), QColor::fromHsv((colour * 47 + 30) % 360, 90, 250));
    // Painting has to end before the image is read for encoding.
    painter.end();
    return TavrinFilePreview::jpeg(image, 320, 98'304).value_or(QByteArray());
}

TavrinFilePreview stack(int items, int firstColour, double y) {
    TavrinFilePreview preview;
    preview.id = QUuid::createUuid();
    preview.pose = {y, 0.55, 150, 0.75, -4};
    for (int i = 0; i < items; ++i) {
        preview.items.push_back(
            {QUuid::createUuid(), QStringLiteral("IMG_%1.JPG").arg(4100 + firstColour + i), true, photo(firstColour + i)});
    }
    return preview;
}

// The items, handler and token are taken by value because the coroutine goes on after its caller
// has returned; the scheduler is a reference and must outlive it. Three items are confirmed at 0,
// 0.3 and 0.6 s from the start.
Task<std::optional<double>> confirmOneByOne(Scheduler& scheduler, std::vector<QUuid> items,
                                            outgoing::OutgoingSend::Acknowledge acknowledge, CancellationToken token) {
    for (const QUuid& item : items) {
        acknowledge(item, scheduler.clock().mediaTime());
        co_await sleepFor(scheduler, 0.3, token);
    }
    // Keeps the send unfinished for far longer than any prepared moment, which all lie within a
    // second.
    co_await sleepFor(scheduler, 60, token);
    co_return scheduler.clock().mediaTime();
}

} // namespace

ShotOutgoingLink::Observation ShotOutgoingLink::observe(std::function<void()> changed) {
    changed_ = std::move(changed);
    // The token doesn't own the link: its deleter just clears the callback, so the link must
    // outlive it. There is room for one observer, and a second call replaces the first.
    return std::shared_ptr<void>(this, [this](void*) { changed_ = nullptr; });
}

void ShotOutgoingLink::connect() {
    // Set before the callback, so an observer that reads the status there finds it connected.
    status_ = link::Status::Connected;
    if (changed_) {
        changed_();
    }
}

// Answers before returning, so a picture doesn't arrive later than the moment being shot.
void ShotPictureReader::decode(QByteArray data, Wanted, std::function<void(std::optional<QImage>)> done) {
    done(TavrinFilePreview::decode(data, kPixelLimit, kByteLimit));
}

void ShotPictureReader::readFile(QString path, Wanted, std::function<void(std::optional<QImage>)> done) {
    QImage image(path);
    done(image.isNull() ? std::nullopt : std::optional(image));
}

// The queue is built from scheduler_, so scheduler_ must be declared before queue_ in the class.
CardsScene::CardsScene(QRectF bounds, double bottomInset, std::function<std::optional<QRectF>(int)> tile)
    : bounds_(bounds), bottomInset_(bottomInset), tile_(std::move(tile)),
      queue_(outgoing::PhoneOutgoingTransfer::create(scheduler_)) {
    cards::ReturnTiles tiles;
    // The identifier is ignored: whichever card returns, it heads for the first tile.
    tiles.target = [this](const QUuid&) {
        return cards::ReturnTarget{tile_(0), QImage()};
    };
    overlay_ = std::make_unique<cards::PreviewOverlay>(cards::PreviewOverlay::Parts{
        scheduler_, frames_, *queue_, nullptr, [] { return surface::TavrinControls{}; }, pictures_,
        TavrinFilePreview::Edge::Left, link::Destination::Photos, std::move(tiles), {}});
    inputs_.tabActive = true;
    inputs_.bounds = bounds;
    inputs_.bottomInset = bottomInset;
}

// The overlay goes first, while the queue it was given still exists. The clock then runs 120 s,
// more than the 60 s wait at the end of a send, so the coroutines finish while the scheduler and
// link they use are still there.
CardsScene::~CardsScene() {
    overlay_.reset();
    queue_->cancel(link_, false);
    scheduler_.advance(120); // the scene's sends unwind
}

// Must name the same states as prepare, which treats an unknown name as a scene with no cards.
bool CardsScene::isState(const QString& state) {
    return state == QLatin1String("queue") || state == QLatin1String("departure") || state == QLatin1String("arrival") ||
           state == QLatin1String("landing") || state == QLatin1String("retraction");
}

void CardsScene::queueStack(int items, int firstColour, double releasedAgo) {
    outgoing::OutgoingSend send;
    send.link = &link_;
    // Worked out once, so that the release callback and the snapshot give the same moment even
    // after the clock has moved on.
    const double releasedAt = scheduler_.clock().mediaTime() - releasedAgo;
    send.tavrin.release = [releasedAt] { return releasedAt; };
    send.tavrin.beginSending = [](QPointF) {};
    send.tavrin.finish = [](bool, std::optional<double>) {};
    send.snapshot = stack(items, firstColour, 0.45);
    send.snapshot->releasedAt = releasedAt;
    std::vector<QUuid> ids;
    for (const auto& item : send.snapshot->items) {
        ids.push_back(item.id);
    }
    // The identifiers are copied into the callback because the send, snapshot included, is moved
    // into the queue below.
    send.send = [this, ids](outgoing::OutgoingSend::Acknowledge acknowledge, CancellationToken token) {
        return confirmOneByOne(scheduler_, ids, std::move(acknowledge), std::move(token));
    };
    send.completion = [](std::exception_ptr) {};
    queue_->enqueue(std::move(send));
}

void CardsScene::arrive(double startedAgo, bool landing) {
    const double startsAt = scheduler_.clock().mediaTime() - startedAgo;
    inputs_.arrivals.clear();
    inputs_.landings.clear();
    for (int i = 0; i < 3; ++i) {
        link::PreviewArrival arrival;
        arrival.preview.id = QUuid::createUuid();
        // The three cards share one start time and differ in stack index and place: 0.4, 0.48 and
        // 0.56.
        arrival.preview.pose = {0.4 + 0.08 * i, 0.6, 150, 0.75, 0};
        arrival.preview.releasedAt = startsAt - 0.3;
        arrival.preview.image = photo(20 + i);
        arrival.destination = link::Destination::Photos;
        arrival.stackIndex = i;
        arrival.startsAt = startsAt;
        inputs_.arrivals.push_back(arrival);
        if (landing) {
            // Keyed by the preview's identifier, which ties the landing to its arrival. With a
            // start 0.4 s ago, the time given here is 0.28 s in the past.
            inputs_.landings.insert(arrival.preview.id,
                                    cards::PhotoLanding{tile_(i), QImage(), startsAt + 0.12, 0.52, std::nullopt});
        }
    }
}

// Runs the scene's clock on to its moment, drawing as the window would.
void CardsScene::waitFor(double seconds) { scheduler_.advance(seconds); }

void CardsScene::prepare(const QString& state) {
    if (state == QLatin1String("queue")) {
        // The first colours follow on from the stack sizes: 0 to 2, then 3 and 4, then 5. So all
        // six cards differ, from IMG_4100.JPG to IMG_4105.JPG.
        queueStack(3, 0, 1.0);
        queueStack(2, 3, 0.8);
        queueStack(1, 5, 0.6);
    } else if (state == QLatin1String("departure")) {
        queueStack(3, 0, 1.0);
        link_.connect();
        waitFor(0.42); // the first card gone, the second half-way out
    } else if (state == QLatin1String("arrival")) {
        arrive(0.14, false);
    } else if (state == QLatin1String("landing")) {
        arrive(0.4, true);
    } else if (state == QLatin1String("retraction")) {
        queueStack(3, 0, 1.0);
        queueStack(2, 3, 0.8);
        // The overlay needs its inputs before the pull starts, unlike the other states, which set
        // them once at the end.
        overlay_->setInputs(inputs_);
        const auto& previews = queue_->previews();
        overlay_->pullChanged(previews.back().id().toString(), 60, 0, 0);
        waitFor(0.05);
        overlay_->pullChanged(previews.back().id().toString(), 150, 110, 30);
        // The offset repeats the (110, 30) of the last pull, so the way home begins where the pull
        // left the card.
        overlay_->pullBack().retract(previews.back().id(), QPointF(110, 30), scheduler_.clock().mediaTime(),
                                     cards::outgoingCards(queue_->previews(), TavrinFilePreview::Edge::Left));
        overlay_->pullBack().releaseGrab();
        overlay_->setInputs(inputs_);
        waitFor(0.15); // half-way home
        // Leaves early because the common ending would run the clock 0.02 s past the chosen
        // moment.
        return;
    }
    overlay_->setInputs(inputs_);
    waitFor(0.02);
}

// The request borrows the overlay as a plain pointer and the scene keeps owning it, so the scene
// must live until the shot is taken.
ui::ShotRequest CardsScene::request(QSize size, double scale) {
    return {QStringLiteral("tavrin.cards"), QStringLiteral("TransferCards"),
            {{QStringLiteral("cards"), QVariant::fromValue<QObject*>(overlay_.get())}}, size, scale};
}

} // namespace tavrin::shot
