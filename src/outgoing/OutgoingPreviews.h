#pragma once

#include "link/presence/TavrinFilePreview.h"
#include "link/transfer/FileReception.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Scheduler.h"

#include <QSizeF>
#include <QUuid>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tavrin::outgoing {

class OutgoingLink;

// The card stack of one queued send as it leaves its edge; the cards fly out one by one as the receiver
// confirms each item. Times are media-clock seconds.
struct OutgoingPreview {
    link::TavrinFilePreview snapshot; // the stack at release; its id is the send's id
    link::Destination source = link::Destination::Photos;
    link::TavrinFilePreview::Edge edge = link::TavrinFilePreview::Edge::Left;
    double releasedAt = 0;
    double anchorY = 0;
    std::map<QUuid, double> departures;
    std::set<QUuid> finishedDepartures;
    bool isInterrupted = false; // the send ended before every card departed

    const QUuid& id() const { return snapshot.id; }
    // The snapshot's item ids in order; a stack without items is one card with the stack's id.
    std::vector<QUuid> itemIDs() const;
    // The cards still drawn: not finished, and once interrupted only those already departing.
    std::vector<QUuid> visibleItemIDs() const;

    bool operator==(const OutgoingPreview&) const = default;
};

// A stack being pulled back out of the edge before it was sent.
struct Retraction {
    OutgoingPreview preview;         // as it was when the pull-back began
    std::map<QUuid, int> stackIndices; // the cards that come back, with their place in the stack
    QSizeF offset;                   // kept for the overlay's return flight
    double layoutTime = 0;

    const QUuid& id() const { return preview.id(); }
};

// The leaving card stacks of the queued sends: when each card departs and when it is gone.
class OutgoingPreviews {
public:
    // Seconds between two departures on one edge, from release to the earliest departure, and how long a
    // departed card stays listed.
    static constexpr double departureSpacing = 0.08;
    static constexpr double earliestDeparture = 0.22;
    static constexpr double departureLinger = 0.26;

    // `changed` runs after every change of the list.
    OutgoingPreviews(Scheduler& scheduler, std::function<void()> changed);

    const std::vector<OutgoingPreview>& list() const { return previews_; }
    const OutgoingPreview* find(const QUuid& id) const;

    void add(const link::TavrinFilePreview& snapshot, link::Destination source, link::TavrinFilePreview::Edge edge,
             double releasedAt);
    // A confirmed item departs no earlier than now, its confirmation, the earliest departure after release
    // and the spacing after the last departure on its edge. Unknown or already departing items are ignored.
    void acknowledge(const QUuid& itemID, const QUuid& stackID, std::optional<double> confirmedAt);
    // Every item of the stack that has no departure yet.
    void acknowledgeRemaining(const QUuid& stackID, std::optional<double> confirmedAt);
    // The send ended without success: cards not departing yet drop out at once.
    void discardUnsent(const QUuid& stackID);

    bool hasPresentation(link::TavrinFilePreview::Edge edge) const;
    // The latest departure on the edge plus the linger, or none while nothing departs there.
    std::optional<double> departureEnd(link::TavrinFilePreview::Edge edge) const;

    // Shows the stack to the peer through the link, when the link can show previews.
    static void publish(const OutgoingPreview& preview, OutgoingLink& link);

private:
    OutgoingPreview* findMutable(const QUuid& id);
    void removeDepartedItem(const QUuid& itemID, const QUuid& stackID);
    void dropIfEmpty(const QUuid& stackID);

    Scheduler& scheduler_;
    std::function<void()> changed_;
    std::vector<OutgoingPreview> previews_;
    Lifetime lifetime_; // removals that come after the list is gone do nothing
};

} // namespace tavrin::outgoing
