#pragma once

#include "OutgoingStackPosition.h"
#include "PhotoLanding.h"
#include "link/presence/TavrinFilePreview.h"
#include "link/transfer/PreviewArrival.h"
#include "outgoing/OutgoingPreviews.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUuid>
#include <map>
#include <optional>
#include <vector>

namespace tavrin::cards {

// One card the preview overlay draws: an arriving item, an item of the peer's live drag or one of this
// phone's outgoing cards.
struct PreviewCard {
    QUuid id; // unique within one list
    link::TavrinFilePreview preview; // shared by every card of one stack
    bool receiving = false;          // arriving or dragged by the peer
    int index = 0;                   // the item's place in its stack
    std::optional<QByteArray> image;
    std::optional<QString> filename;
    std::optional<link::Destination> destination;
    std::optional<double> receiptAt; // an arrival's start
    int waitingDepth = 0;            // how many arrival cards wait ahead of this one
    std::optional<QString> localArtworkPath;
    std::optional<OutgoingStackPosition> queuePosition; // outgoing cards only

    bool hasDeparted() const { return queuePosition && queuePosition->hasDeparted(); }

    bool operator==(const PreviewCard&) const = default;
};

// What one overlay (one screen edge of one tab) builds its cards from.
struct PreviewCardInputs {
    bool tabActive = false;
    link::TavrinFilePreview::Edge edge = link::TavrinFilePreview::Edge::Left;
    std::vector<link::PreviewArrival> arrivals;        // of this edge, being landed by the tab
    std::vector<link::PreviewArrival> transitArrivals; // of this edge, still queued; drawn behind
    std::optional<link::TavrinFilePreview> remote;     // the peer's live drag toward this phone
    std::map<QUuid, QByteArray> landingImages;         // pictures of the arriving batch by preview id
    std::vector<outgoing::OutgoingPreview> outgoing;   // the send queue's stacks, of either edge
    std::optional<outgoing::Retraction> retraction;    // the queue's pull-back, of either edge
    bool returnFlying = false;                         // pulled-back cards fly home in this overlay
};

// The cards to draw, the topmost first: the arrivals (none while a return flight runs), then the peer's
// drag (only while nothing of this edge is outgoing or pulled back) or the pulled-back cards, then the
// queue's cards. Nothing while the tab is not active.
std::vector<PreviewCard> previewCards(const PreviewCardInputs& inputs);

// The queue's cards on `edge`, ranked 0, 1, 2 ... without gaps across its stacks in queue order.
std::vector<PreviewCard> outgoingCards(const std::vector<outgoing::OutgoingPreview>& previews,
                                       link::TavrinFilePreview::Edge edge);

// One stack's cards: one per item that `ranks` holds, keeping the item's place in the stack.
std::vector<PreviewCard> makeCards(const outgoing::OutgoingPreview& preview, const std::map<QUuid, int>& ranks);

// The queue's pull-back when it belongs to `edge`.
const outgoing::Retraction* retractionOn(const std::optional<outgoing::Retraction>& retraction,
                                         link::TavrinFilePreview::Edge edge);

// How strong the overlay's one shadow is at `now`: full while any card is not landing, fading out with
// the last landing (a smoothstep of its progress); 0 without cards.
double shadowStrength(const std::vector<PreviewCard>& cards, const QHash<QUuid, PhotoLanding>& landings, double now);

} // namespace tavrin::cards
