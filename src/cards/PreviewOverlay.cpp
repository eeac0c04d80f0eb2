/*
 * Builds the cards of one screen edge and lays them out again on each frame. New inputs and
 * changes to the queue's previews or retraction pass through follow(), which updates the pull-back
 * before rebuild(); the other signals go to rebuild() directly. A rebuild makes the card list,
 * gives each id its record, draws, edits the model's rows into the new order and publishes the
 * result, while a frame only draws and publishes. Between rebuilds cards_, records_ and drawn_
 * cover the same ids, which the lookups with at() depend on.
 */
#include "PreviewOverlay.h"

#include "platform/runtime/PrintableText.h"
#include "preview/CardSizes.h"

#include <algorithm>

namespace tavrin::cards {

namespace {

// Malformed text parses to the null id, so both come back as no id and the callers need a single
// check.
std::optional<QUuid> uuid(const QString& text) {
    const QUuid id(text);
    return id.isNull() ? std::nullopt : std::optional(id);
}

} // namespace

// parts_ is declared before pullBack_, so it is already filled when the pull-back's initializer
// reads from it.
PreviewOverlay::PreviewOverlay(Parts parts, QObject* parent)
    : QAbstractListModel(parent), parts_(std::move(parts)),
      pullBack_({parts_.scheduler, parts_.queue, parts_.controls, parts_.edge, parts_.section, parts_.tiles,
                 [this] { return inputs_.reduceMotion; }, [this] { rebuild(); }}) {
    // The callback's answer is false once the list is empty; rebuild() wakes the clock when there
    // are cards again.
    frames_ = parts_.frames.subscribe(animation::FrameClock::kSixtyHertz, [this](double time) {
        drawAt(time);
        return !cards_.empty();
    });
    // following_ is the context of these connections and the last member declared, so it is
    // destroyed first and cuts them while the members the lambdas use still exist. With `this` as
    // context they would last until the QObject base is torn down.
    connect(&parts_.queue, &outgoing::PhoneOutgoingTransfer::previewsChanged, &following_, [this] { follow(); });
    connect(&parts_.queue, &outgoing::PhoneOutgoingTransfer::retractionChanged, &following_, [this] { follow(); });
    connect(&parts_.queue, &outgoing::PhoneOutgoingTransfer::jobsChanged, &following_, [this] { rebuild(); });
    if (parts_.remote != nullptr) {
        connect(parts_.remote, &link::RemotePreview::valueChanged, &following_, [this] { rebuild(); });
        connect(parts_.remote, &link::RemotePreview::landingImagesChanged, &following_, [this] { rebuild(); });
    }
}

// The frame subscription ends first, so no frame draws during the teardown. The pull-back is told
// here in the body because its callbacks reach cards_ and records_, which are destroyed before
// pullBack_ itself.
PreviewOverlay::~PreviewOverlay() {
    frames_.reset();
    pullBack_.disappear();
}

void PreviewOverlay::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    follow();
}

// The pull-back goes first: rebuild() reads its return flight, both to choose the cards and to
// find their landings.
void PreviewOverlay::follow() {
    pullBack_.follow(inputs_.tabActive, !inputs_.arrivals.empty());
    rebuild();
}

void PreviewOverlay::rebuild() {
    PreviewCardInputs list;
    list.tabActive = inputs_.tabActive;
    list.edge = parts_.edge;
    list.arrivals = inputs_.arrivals;
    list.transitArrivals = inputs_.transitArrivals;
    if (parts_.remote != nullptr) {
        list.remote = parts_.remote->value();
        list.landingImages = parts_.remote->landingImages();
    }
    list.outgoing = parts_.queue.previews();
    list.retraction = parts_.queue.retraction();
    list.returnFlying = pullBack_.returnFlight().has_value();
    std::vector<PreviewCard> cards = previewCards(list);

    // Read before cards_ is replaced, since shown() looks at cards_.
    const bool wasShown = shown();
    cards_ = std::move(cards);
    // The records must match the new cards before draw(), which looks each one up with at() and
    // would throw for a missing id.
    syncRecords(now());
    std::vector<Drawn> drawn = draw(now());
    // Brings drawn_ to the ids and order of `drawn`, so show() can then swap the contents without
    // changing the number of rows.
    changeRows(drawn);
    show(std::move(drawn));
    if (shown()) {
        frames_.wake();
    }
    if (wasShown != shown()) {
        Q_EMIT shownChanged();
    }
}

// Each card keeps its pictures and its two records for as long as its id is listed.
void PreviewOverlay::syncRecords(double time) {
    // Records still in use move into `kept`; those left in records_ belong to cards no longer
    // listed and are destroyed, pictures included, when `kept` replaces it.
    std::map<QUuid, Record> kept;
    for (const PreviewCard& card : cards_) {
        auto found = records_.find(card.id);
        Record record;
        if (found != records_.end()) {
            record = std::move(found->second);
            records_.erase(found);
        }
        if (!record.pictures) {
            // Copied for the callbacks, which outlive this pass: `card` refers into cards_, and
            // the next rebuild replaces that list.
            const QUuid id = card.id;
            const bool receiving = card.receiving;
            record.pictures = std::make_unique<CardPictures>(
                parts_.pictures, [this] { return now(); },
                [this, id](const QImage& image) {
                    if (parts_.incomingPicture) {
                        parts_.incomingPicture(id, image);
                    }
                },
                [this, id, receiving](const QImage& image) {
                    if (receiving && parts_.incomingPicture) {
                        parts_.incomingPicture(id, image);
                    }
                },
                // A picture came: the next frame draws it.
                [this] { frames_.wake(); });
        }
        kept.emplace(card.id, std::move(record));
    }
    records_ = std::move(kept);
    for (const PreviewCard& card : cards_) {
        Record& record = records_.at(card.id);
        record.pictures->update({card.image, card.localArtworkPath, card.filename, card.receiving,
                                 card.destination.value_or(parts_.section)});
        // Measured after the pictures are updated, so that a landing starting in the loop below
        // freezes the size of the current picture.
        record.dragSize = dragSize(card, displayed(card, record));
    }
    const QHash<QUuid, PhotoLanding> landings = landingsInEffect();
    // The remembered lead size counts only while the card it was measured on is still the front
    // one.
    const bool leadKnown = stackLead_ && !cards_.empty() && stackLead_->first == cards_.front().id;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const PreviewCard& card = cards_[i];
        Record& record = records_.at(card.id);
        // The size a landing starts from is frozen when the landing (re)starts.
        const auto landing = landings.constFind(card.id);
        const std::optional<double> start =
            landing != landings.cend() ? std::optional(landing->startsAt) : std::nullopt;
        // Comparing start times catches a landing that begins (none to 12.0), restarts (12.0 to
        // 15.5) or ends (15.5 to none). The first two freeze a new size, the last clears it; an
        // unchanged start keeps the frozen size while dragSize goes on changing.
        if (!record.landingSeen || start != record.landingStart) {
            record.landingSeen = true;
            record.landingStart = start;
            if (start) {
                // Cards behind the front one start from the lead's size, the same size
                // geometryInputs() hands them as stackSize; the front card, or any card without a
                // known lead, starts from its own.
                record.flightStartSize = i != 0 && leadKnown ? stackLead_->second : record.dragSize;
            } else {
                record.flightStartSize.reset();
            }
        }
        const std::optional<int> index = card.queuePosition ? std::optional(card.queuePosition->index) : std::nullopt;
        // A glide starts only between two known places; a card new to the queue has no former
        // index. Going from index 2 to 1 at time 10 stores stackRank(2, 10, earlier shift) and 10,
        // so a change in the middle of a glide continues from the rank reached by then instead of
        // jumping.
        if (record.queueIndex && index && *record.queueIndex != *index) {
            record.stackShift = StackShift{stackRank(*record.queueIndex, time, record.stackShift, inputs_.reduceMotion), time};
        }
        record.queueIndex = index;
    }
}

// Joins the tab's landings with those of the return flight. insert() replaces an existing key, so
// the return flight wins for an id found in both.
QHash<QUuid, PhotoLanding> PreviewOverlay::landingsInEffect() const {
    QHash<QUuid, PhotoLanding> landings = inputs_.landings;
    if (const auto& flight = pullBack_.returnFlight()) {
        for (auto it = flight->landings.cbegin(); it != flight->landings.cend(); ++it) {
            landings.insert(it.key(), it.value());
        }
    }
    return landings;
}

// Takes the first picture there is: the cube's image during its flight, the card's own picture,
// the tab's landing tile, the returning card's tile, then the type icon. The result can still be
// null, and draw() then withholds the cancel strip.
QImage PreviewOverlay::displayed(const PreviewCard& card, const Record& record) const {
    if (inputs_.cubeFlight && inputs_.cubeFlight->id == card.id) {
        return cubeImage_;
    }
    QImage image = record.pictures->ownPicture();
    if (!image.isNull()) {
        return image;
    }
    const auto landing = inputs_.landings.constFind(card.id);
    if (landing != inputs_.landings.cend() && !landing->tileImage.isNull()) {
        return landing->tileImage;
    }
    if (const auto& flight = pullBack_.returnFlight()) {
        const auto returning = flight->landings.constFind(card.id);
        if (returning != flight->landings.cend() && !returning->tileImage.isNull()) {
            return returning->tileImage;
        }
    }
    return record.pictures->typeIcon();
}

QSizeF PreviewOverlay::dragSize(const PreviewCard& card, const QImage& image) const {
    const link::Destination section = card.destination.value_or(parts_.section);
    if (section == link::Destination::Photos) {
        // Before a picture is there the pose's aspect stands in for its size: an aspect of 1.5 is
        // passed on as 1.5 by 1.
        const QSizeF size = image.isNull() ? QSizeF(card.preview.pose.aspect, 1) : QSizeF(image.size());
        return preview::photoCardDragSize(size, inputs_.bounds.size());
    }
    return preview::fileCardDragSize(image, inputs_.bounds.size());
}

// Collects what cardGeometry() needs for one card at one moment. It changes nothing and takes the
// sizes from the record, so draw() must refresh record.dragSize first.
CardGeometryInputs PreviewOverlay::geometryInputs(const PreviewCard& card, const Record& record, double time,
                                                  bool lead) const {
    CardGeometryInputs in;
    in.preview = card.preview;
    in.receiving = card.receiving;
    in.edge = parts_.edge;
    in.stackIndex = card.index;
    if (!lead && stackLead_ && !cards_.empty() && stackLead_->first == cards_.front().id) {
        in.stackSize = stackLead_->second;
    }
    const QHash<QUuid, PhotoLanding> landings = landingsInEffect();
    if (const auto landing = landings.constFind(card.id); landing != landings.cend()) {
        in.landing = *landing;
    }
    in.receiptAt = card.receiptAt;
    in.waitingDepth = card.waitingDepth;
    in.section = card.destination.value_or(parts_.section);
    in.bounds = inputs_.bounds;
    in.bottomInset = inputs_.bottomInset;
    in.now = time;
    in.queuePosition = card.queuePosition;
    const CardPullBack::CardPull pull = pullBack_.pullFor(card);
    in.returnLayoutTime = pull.returnLayoutTime;
    in.heldLayoutTime = pull.heldLayoutTime;
    in.pullOffset = pull.pullOffset;
    in.cancellable = pull.cancellable;
    if (inputs_.cubeFlight && inputs_.cubeFlight->id == card.id) {
        in.cubeFlight = inputs_.cubeFlight;
    }
    in.reduceMotion = inputs_.reduceMotion;
    const CardPictures& pictures = *record.pictures;
    const CardPictures::Bitmap* bitmap = pictures.matchingBitmap();
    in.hasLocalArtwork = !pictures.localArtwork().isNull();
    // Only an arriving card bound for Photos can be flat. Local artwork is enough by itself;
    // otherwise a matching bitmap must exist and have alpha.
    in.flat = card.receiving && in.section == link::Destination::Photos &&
              (in.hasLocalArtwork || (bitmap && link::TavrinFilePreview::hasAlpha(bitmap->image)));
    if (bitmap) {
        in.bitmapReadyAt = bitmap->readyAt;
    }
    in.hasTypeIcon = !pictures.typeIcon().isNull();
    in.dragSize = record.dragSize;
    in.flightStartSize = record.flightStartSize;
    in.stackShift = record.stackShift;
    return in;
}

// The rows become those of `drawn` one insertion, removal or move at a time, so that a card listed
// before and after keeps its row (and the delegate drawing it, with a finger's grab on its strip).
void PreviewOverlay::changeRows(const std::vector<Drawn>& drawn) {
    // Where the card is in the list, the list's size when it is not.
    const auto position = [](const std::vector<Drawn>& list, const QUuid& id) {
        const auto found =
            std::find_if(list.begin(), list.end(), [&id](const Drawn& item) { return item.card.id == id; });
        return std::size_t(found - list.begin());
    };
    // Rows count from the bottom card: the last of the list is row 0.
    const auto row = [this](std::size_t at) { return int(drawn_.size() - 1 - at); };
    // Runs from the back, so an erase shifts only positions already visited. With A, B, C and B
    // gone, position 1 is row 3 - 1 - 1 = 1. The row is worked out before the erase because it
    // depends on the size.
    for (std::size_t i = drawn_.size(); i-- > 0;) {
        if (position(drawn, drawn_[i].card.id) == drawn.size()) {
            beginRemoveRows({}, row(i), row(i));
            drawn_.erase(drawn_.begin() + std::ptrdiff_t(i));
            endRemoveRows();
        }
    }
    // The surviving ids in their new order; after the removals drawn_ holds exactly these, perhaps
    // in another order.
    std::vector<QUuid> kept;
    for (const Drawn& item : drawn) {
        if (position(drawn_, item.card.id) != drawn_.size()) {
            kept.push_back(item.card.id);
        }
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // Positions before i are already settled, so j is never less than i and each move goes
        // towards the front.
        const std::size_t j = position(drawn_, kept[i]);
        if (j != i) {
            // Up the list is down the rows: the row moves to just below the one at position i.
            beginMoveRows({}, row(j), row(j), {}, row(i) + 1);
            // Takes the card at j to i and pushes those between back by one. From A, B, C to C, A,
            // B: i is 0 and j is 2, so row 0 is announced as moving to before row 3, the end, and
            // C becomes row 2.
            std::rotate(drawn_.begin() + std::ptrdiff_t(i), drawn_.begin() + std::ptrdiff_t(j),
                        drawn_.begin() + std::ptrdiff_t(j + 1));
            endMoveRows();
        }
    }
    // Everything before i already matches, so a difference at i means a new card. Its row is the
    // number of cards below it: putting B into A, C at position 1 gives row 2 - 1 = 1, between C
    // at 0 and A at 2.
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (i == drawn_.size() || drawn_[i].card.id != drawn[i].card.id) {
            const int inserted = int(drawn_.size() - i);
            beginInsertRows({}, inserted, inserted);
            drawn_.insert(drawn_.begin() + std::ptrdiff_t(i), drawn[i]);
            endInsertRows();
        }
    }
}

// cards_ does not change between rebuilds, so the new drawing has the same rows as drawn_ and
// needs no row changes.
void PreviewOverlay::drawAt(double time) { show(draw(time)); }

// Must get the same number of cards as drawn_ has, as it announces changed data only. frameChanged
// goes out even for an empty list, which lets the shadow clear itself.
void PreviewOverlay::show(std::vector<Drawn> drawn) {
    drawn_ = std::move(drawn);
    if (!drawn_.empty()) {
        Q_EMIT dataChanged(index(0), index(int(drawn_.size()) - 1));
    }
    Q_EMIT frameChanged();
}

std::vector<PreviewOverlay::Drawn> PreviewOverlay::draw(double time) {
    // The file is read only when the path changes, not on each frame. A file that fails to load
    // leaves a null image and is not tried again until another path comes.
    if (inputs_.cubeFlight && inputs_.cubeFlight->image != cubeImagePath_) {
        cubeImagePath_ = inputs_.cubeFlight->image;
        cubeImage_ = QImage(cubeImagePath_);
    }
    std::vector<Drawn> drawn;
    drawn.reserve(cards_.size());
    const QHash<QUuid, PhotoLanding> landings = landingsInEffect();
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const PreviewCard& card = cards_[i];
        Record& record = records_.at(card.id);
        const QImage image = displayed(card, record);
        record.dragSize = dragSize(card, image);
        const bool lead = i == 0;
        const auto landing = landings.constFind(card.id);
        const bool landingHere = landing != landings.cend();
        // Remembered only while the front card is not landing, so its last size before the landing
        // stays available to the cards behind it. The front card is handled first, so they get
        // this frame's size.
        if (lead && card.receiving && !landingHere) {
            stackLead_ = std::pair(card.id, record.dragSize);
        }
        CardGeometryInputs in = geometryInputs(card, record, time, lead);
        QImage tile;
        if (landingHere && !landing->tileImage.isNull()) {
            tile = landing->tileImage;
            // Copies of one QImage share a cacheKey, so a card already showing the tile's picture
            // for want of its own counts as not different.
            in.tileImageDiffers = tile.cacheKey() != image.cacheKey();
        }
        Drawn item{card, cardGeometry(in), image, tile};
        if (image.isNull()) {
            item.geometry.cancelStrip.reset(); // a card with nothing to show offers nothing
        }
        drawn.push_back(std::move(item));
    }
    // The namespace is needed because the member shadowStrength() hides the free function of that
    // name.
    shadowStrength_ = cards::shadowStrength(cards_, landings, time);
    return drawn;
}

int PreviewOverlay::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(drawn_.size()); }

QVariant PreviewOverlay::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(drawn_.size())) {
        return {};
    }
    // Rows are drawn bottom first: the last card of the list is row 0.
    const Drawn& item = drawn_[drawn_.size() - 1 - std::size_t(index.row())];
    const CardGeometry& g = item.geometry;
    switch (role) {
    case IdRole:
        return item.card.id.toString(QUuid::WithoutBraces);
    case StackRole:
        return item.card.preview.id.toString(QUuid::WithoutBraces);
    case ImageRole:
        return item.image;
    case TileImageRole:
        return item.tileImage;
    case TileFadeRole:
        return g.tileFade;
    case XRole:
        // The geometry holds the centre, the row the corner: a centre at 100 with a width of 60
        // gives 70.
        return g.center.x() - g.size.width() / 2;
    case YRole:
        return g.center.y() - g.size.height() / 2;
    case WidthRole:
        return g.size.width();
    case HeightRole:
        return g.size.height();
    case RotationRole:
        return g.rotation;
    case RadiusRole:
        return g.cornerRadius;
    case OpacityRole:
        return g.opacity;
    case CroppedRole: {
        // A row on its way out may have lost its record already.
        const auto record = records_.find(item.card.id);
        // An image is cropped unless it is the type icon itself. Two null images both have key 0,
        // so an empty card is not cropped.
        return record != records_.end() && item.image.cacheKey() != record->second.pictures->typeIcon().cacheKey();
    }
    case HeldRole:
        return item.card.localArtworkPath.has_value();
    case StripRole:
        return g.cancelStrip.value_or(QRectF());
    case NameRole:
        return item.card.filename ? isolatedName(*item.card.filename) : QString();
    default:
        return {};
    }
}

// Delegates find the roles by these names at run time, so a renamed entry must be renamed there
// too.
QHash<int, QByteArray> PreviewOverlay::roleNames() const {
    return {{IdRole, "cardID"},         {StackRole, "stackID"},       {ImageRole, "image"},
            {TileImageRole, "tileImage"}, {TileFadeRole, "tileFade"}, {XRole, "cardX"},
            {YRole, "cardY"},           {WidthRole, "cardWidth"},     {HeightRole, "cardHeight"},
            {RotationRole, "cardRotation"}, {RadiusRole, "cornerRadius"}, {OpacityRole, "cardOpacity"},
            {CroppedRole, "cropped"},   {HeldRole, "held"},           {StripRole, "strip"},
            {NameRole, "filename"}};
}

void PreviewOverlay::pullChanged(const QString& stackID, double x, double dx, double dy) {
    if (const auto id = uuid(stackID)) {
        pullBack_.dragChanged(*id, x, QPointF(dx, dy), now());
    }
}

// The cards come fresh from the queue for this edge, without the arrivals and the peer's drag that
// cards_ may hold. An unreadable id still releases the grab, which would otherwise outlast the
// gesture.
void PreviewOverlay::pullEnded(const QString& stackID, double x, double dx, double dy) {
    if (const auto id = uuid(stackID)) {
        pullBack_.dragEnded(*id, x, QPointF(dx, dy), now(), outgoingCards(parts_.queue.previews(), parts_.edge));
    } else {
        pullBack_.releaseGrab();
    }
}

void PreviewOverlay::pullCancelled() { pullBack_.releaseGrab(); }

// Goes straight to the retraction, with no drag before it; an unreadable id does nothing.
void PreviewOverlay::cancelTransfer(const QString& stackID) {
    if (const auto id = uuid(stackID)) {
        pullBack_.retract(*id, {}, now(), outgoingCards(parts_.queue.previews(), parts_.edge));
    }
}

} // namespace tavrin::cards
