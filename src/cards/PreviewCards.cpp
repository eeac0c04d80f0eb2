/*
 * Turns arrivals, queued stacks, a retraction and a peer's drag into the flat list of cards that
 * one screen edge shows. previewCards() puts the arrivals first, then either this phone's outgoing
 * cards or, when there are none on the edge, the peer's drag. Queued and retracted stacks both go
 * through makeCards(), which keeps only the items given a rank. shadowStrength() works on a
 * finished list and fades the shared shadow as its cards land.
 */
#include "PreviewCards.h"

#include <QFileInfo>
#include <algorithm>
#include <set>

namespace tavrin::cards {

namespace {

using link::TavrinFilePreview;

// The first item's name wins over the file's own; with neither there is no name.
std::optional<QString> arrivalName(const link::PreviewArrival& arrival) {
    if (!arrival.preview.items.empty()) {
        return arrival.preview.items.front().name;
    }
    if (arrival.filePath) {
        return QFileInfo(*arrival.filePath).fileName();
    }
    return std::nullopt;
}

std::vector<PreviewCard> arrivalCards(const PreviewCardInputs& inputs) {
    std::vector<PreviewCard> cards;
    // No arrival is shown while pulled-back cards are flying home.
    if (inputs.returnFlying) {
        return cards;
    }
    const auto add = [&](const link::PreviewArrival& arrival) {
        PreviewCard card;
        card.id = arrival.preview.id;
        card.preview = arrival.preview;
        card.receiving = true;
        card.index = arrival.stackIndex;
        card.image = arrival.preview.image;
        if (!card.image) {
            const auto landing = inputs.landingImages.find(arrival.preview.id);
            if (landing != inputs.landingImages.end()) {
                card.image = landing->second;
            }
        }
        card.filename = arrivalName(arrival);
        card.destination = arrival.destination;
        card.receiptAt = arrival.startsAt;
        // The depth counts the cards already added, so transit arrivals continue after the others:
        // two arrivals take 0 and 1, the first in transit 2.
        card.waitingDepth = int(cards.size());
        card.localArtworkPath = arrival.localArtworkPath;
        cards.push_back(std::move(card));
    };
    std::for_each(inputs.arrivals.begin(), inputs.arrivals.end(), add);
    std::for_each(inputs.transitArrivals.begin(), inputs.transitArrivals.end(), add);
    return cards;
}

void addPeerDrag(const TavrinFilePreview& drag, std::vector<PreviewCard>& cards) {
    const std::size_t arrivalCount = cards.size();
    if (drag.items.empty()) {
        // A drag without items has a single card under its own id, and only when no arrival is
        // shown.
        if (arrivalCount == 0) {
            PreviewCard card;
            card.id = drag.id;
            card.preview = drag;
            card.receiving = true;
            card.image = drag.image;
            cards.push_back(std::move(card));
        }
        return;
    }
    std::set<QUuid> arriving;
    for (std::size_t i = 0; i < arrivalCount; ++i) {
        arriving.insert(cards[i].id);
    }
    // Counts only the cards added, so the numbering has no gaps. With A, B and C dragged and A
    // already arriving, B gets index 0, and the drag's picture if it has none itself.
    int number = 0;
    for (const TavrinFilePreview::Item& item : drag.items) {
        if (arriving.count(item.id) != 0) {
            continue;
        }
        PreviewCard card;
        card.id = item.id;
        card.preview = drag;
        card.receiving = true;
        card.index = number;
        card.image = item.image;
        if (!card.image && number == 0) {
            card.image = drag.image;
        }
        card.filename = item.name;
        cards.push_back(std::move(card));
        ++number;
    }
}

PreviewCard outgoingCard(const outgoing::OutgoingPreview& preview, const QUuid& id, int position, int rank,
                         std::optional<QByteArray> image, std::optional<QString> filename) {
    PreviewCard card;
    card.id = id;
    card.preview = preview.snapshot;
    card.index = position;
    card.image = std::move(image);
    card.filename = std::move(filename);
    card.destination = preview.source;
    std::optional<double> departure;
    const auto found = preview.departures.find(id);
    if (found != preview.departures.end()) {
        departure = found->second;
    }
    // `rank` is the place among the edge's outgoing cards, `position` the place in the released
    // stack; the two differ once items are left out or another stack comes first.
    card.queuePosition = OutgoingStackPosition{rank, position, preview.anchorY, preview.releasedAt, departure};
    return card;
}

} // namespace

std::vector<PreviewCard> makeCards(const outgoing::OutgoingPreview& preview, const std::map<QUuid, int>& ranks) {
    std::vector<PreviewCard> cards;
    const TavrinFilePreview& snapshot = preview.snapshot;
    if (snapshot.items.empty()) {
        const auto rank = ranks.find(snapshot.id);
        if (rank != ranks.end()) {
            cards.push_back(outgoingCard(preview, snapshot.id, 0, rank->second, snapshot.image, std::nullopt));
        }
        return cards;
    }
    // Unlike in a peer's drag, items left out keep their place: if only B and C of A, B, C are
    // ranked, they have positions 1 and 2, and neither takes the snapshot's picture, which is kept
    // for the first item.
    for (std::size_t i = 0; i < snapshot.items.size(); ++i) {
        const TavrinFilePreview::Item& item = snapshot.items[i];
        const auto rank = ranks.find(item.id);
        if (rank == ranks.end()) {
            continue;
        }
        std::optional<QByteArray> image = item.image;
        if (!image && i == 0) {
            image = snapshot.image;
        }
        cards.push_back(outgoingCard(preview, item.id, int(i), rank->second, std::move(image), item.name));
    }
    return cards;
}

std::vector<PreviewCard> outgoingCards(const std::vector<outgoing::OutgoingPreview>& previews,
                                       TavrinFilePreview::Edge edge) {
    std::vector<PreviewCard> cards;
    for (const outgoing::OutgoingPreview& preview : previews) {
        if (preview.edge != edge) {
            continue;
        }
        std::map<QUuid, int> ranks;
        // Ranks run on across stacks: after a stack with two cards, the next one starts at 2.
        // Stacks of the other edge are skipped and use up no ranks.
        const int first = int(cards.size());
        const std::vector<QUuid> visible = preview.visibleItemIDs();
        for (std::size_t j = 0; j < visible.size(); ++j) {
            ranks[visible[j]] = first + int(j);
        }
        std::vector<PreviewCard> stack = makeCards(preview, ranks);
        cards.insert(cards.end(), std::make_move_iterator(stack.begin()), std::make_move_iterator(stack.end()));
    }
    return cards;
}

const outgoing::Retraction* retractionOn(const std::optional<outgoing::Retraction>& retraction,
                                         TavrinFilePreview::Edge edge) {
    // The result points into the optional passed in, so it must not be used after that retraction
    // is replaced or cleared.
    return retraction && retraction->preview.edge == edge ? &*retraction : nullptr;
}

std::vector<PreviewCard> previewCards(const PreviewCardInputs& inputs) {
    if (!inputs.tabActive) {
        return {};
    }
    std::vector<PreviewCard> cards = arrivalCards(inputs);
    std::vector<PreviewCard> queued = outgoingCards(inputs.outgoing, inputs.edge);
    const outgoing::Retraction* retraction = retractionOn(inputs.retraction, inputs.edge);
    // Outgoing cards or a retraction on this edge hide the peer's drag altogether.
    if (queued.empty() && retraction == nullptr) {
        if (inputs.remote) {
            addPeerDrag(*inputs.remote, cards);
        }
        return cards;
    }
    std::set<QUuid> retracted;
    if (retraction != nullptr) {
        for (PreviewCard& card : makeCards(retraction->preview, retraction->stackIndices)) {
            retracted.insert(card.id);
            cards.push_back(std::move(card));
        }
    }
    // An item may be both retracted and still queued; its retracted card stands, so no id is shown
    // twice from these two sources.
    for (PreviewCard& card : queued) {
        if (retracted.count(card.id) == 0) {
            cards.push_back(std::move(card));
        }
    }
    return cards;
}

// The strongest card decides: one card without a landing keeps the shadow at 1, and no cards give
// 0. A landing card eases from 1 to 0, with 0.84 left after a quarter of its flight and 0.5 at the
// middle.
double shadowStrength(const std::vector<PreviewCard>& cards, const QHash<QUuid, PhotoLanding>& landings, double now) {
    double strength = 0;
    for (const PreviewCard& card : cards) {
        const auto landing = landings.constFind(card.id);
        double factor = 1;
        if (landing != landings.cend()) {
            double p = (now - landing->startsAt) / landing->duration;
            // A zero duration gives 0/0 at the very start, which counts as not yet moved; any
            // later time gives infinity, which is capped at 1, landed.
            p = p >= 0 ? std::min(p, 1.0) : 0.0; // also NaN
            factor = 1 - p * p * (3 - 2 * p);
        }
        strength = std::max(strength, factor);
    }
    return strength;
}

} // namespace tavrin::cards
