/*
 * Turns released card stacks into timed departures and forgets a stack once none of its cards is
 * left to draw. A stack enters through add; each confirmed item then gets a departure time and a
 * timer, and the item counts as finished when that timer fires. An interrupted stack loses the
 * cards without a departure at once, while the others run on to their timers. Stacks on one edge
 * share their starting height and the spacing between departures, so both are worked out across
 * the whole list.
 */
#include "OutgoingPreviews.h"

#include "OutgoingLink.h"

#include <algorithm>

namespace tavrin::outgoing {

using Edge = link::TavrinFilePreview::Edge;

std::vector<QUuid> OutgoingPreview::itemIDs() const {
    if (snapshot.items.empty()) {
        return {snapshot.id};
    }
    std::vector<QUuid> ids;
    ids.reserve(snapshot.items.size());
    for (const auto& item : snapshot.items) {
        ids.push_back(item.id);
    }
    return ids;
}

std::vector<QUuid> OutgoingPreview::visibleItemIDs() const {
    std::vector<QUuid> visible;
    for (const auto& id : itemIDs()) {
        // With items A, B and C, A finished and B departing, a stack shows B and C, but only B
        // once it is interrupted.
        if (finishedDepartures.contains(id) || (isInterrupted && !departures.contains(id))) {
            continue;
        }
        visible.push_back(id);
    }
    return visible;
}

OutgoingPreviews::OutgoingPreviews(Scheduler& scheduler, std::function<void()> changed)
    : scheduler_(scheduler), changed_(std::move(changed)) {}

const OutgoingPreview* OutgoingPreviews::find(const QUuid& id) const {
    const auto found = std::find_if(previews_.begin(), previews_.end(), [&](const auto& p) { return p.id() == id; });
    return found == previews_.end() ? nullptr : &*found;
}

OutgoingPreview* OutgoingPreviews::findMutable(const QUuid& id) {
    // The pointer holds only until the list changes, since add and dropIfEmpty can move or destroy
    // stacks.
    return const_cast<OutgoingPreview*>(std::as_const(*this).find(id));
}

void OutgoingPreviews::add(const link::TavrinFilePreview& snapshot, link::Destination source, Edge edge,
                           double releasedAt) {
    OutgoingPreview preview;
    preview.snapshot = snapshot;
    preview.source = source;
    preview.edge = edge;
    preview.releasedAt = releasedAt;
    // Stacks on one edge leave from the same height as the first.
    const auto sameEdge = std::find_if(previews_.begin(), previews_.end(), [&](const auto& p) { return p.edge == edge; });
    // A new stack's own height counts only when its edge has no stack listed.
    preview.anchorY = sameEdge != previews_.end() ? sameEdge->anchorY : snapshot.pose.y;
    previews_.push_back(std::move(preview));
    changed_();
}

void OutgoingPreviews::acknowledge(const QUuid& itemID, const QUuid& stackID, std::optional<double> confirmedAt) {
    OutgoingPreview* preview = findMutable(stackID);
    if (!preview) {
        return;
    }
    const auto ids = preview->itemIDs();
    // A repeated confirmation must not shift a departure already set or start a second timer;
    // acknowledgeRemaining relies on this skip.
    if (std::find(ids.begin(), ids.end(), itemID) == ids.end() || preview->departures.contains(itemID)) {
        return;
    }
    const double now = scheduler_.clock().mediaTime();
    double lastOnEdge = 0;
    for (const auto& other : previews_) {
        if (other.edge != preview->edge) {
            continue;
        }
        for (const auto& [id, time] : other.departures) {
            lastOnEdge = std::max(lastOnEdge, time);
        }
    }
    // For a release at 10.00 and two items confirmed at 10.10, the first departs at 10.22 and the
    // second one spacing later, at 10.30.
    const double departure = std::max({now, confirmedAt.value_or(now), preview->releasedAt + earliestDeparture,
                                       lastOnEdge + departureSpacing});
    preview->departures[itemID] = departure;
    changed_();

    const double delay = std::max(departure + departureLinger - now, 0.0);
    // The ids are captured by value and looked up again when the timer fires, because the stack
    // may have left the list by then.
    scheduler_.after(delay, lifetime_.guard([this, itemID, stackID] { removeDepartedItem(itemID, stackID); }))
        .release();
}

void OutgoingPreviews::acknowledgeRemaining(const QUuid& stackID, std::optional<double> confirmedAt) {
    const OutgoingPreview* preview = find(stackID);
    if (!preview) {
        return;
    }
    // The ids are a copy, so changes to the list during the loop do no harm. Each call sees the
    // departure set before it, which spaces the cards in stack order.
    for (const auto& id : preview->itemIDs()) {
        acknowledge(id, stackID, confirmedAt);
    }
}

void OutgoingPreviews::removeDepartedItem(const QUuid& itemID, const QUuid& stackID) {
    OutgoingPreview* preview = findMutable(stackID);
    if (!preview) {
        return;
    }
    preview->finishedDepartures.insert(itemID);
    // The item must be marked finished first, because the visible cards decide whether the stack
    // goes. The preview pointer may dangle afterwards.
    dropIfEmpty(stackID);
    changed_();
}

void OutgoingPreviews::discardUnsent(const QUuid& stackID) {
    OutgoingPreview* preview = findMutable(stackID);
    if (!preview) {
        return;
    }
    // If no card is departing, the stack goes now; otherwise the timers already running remove it
    // later.
    preview->isInterrupted = true;
    dropIfEmpty(stackID);
    changed_();
}

void OutgoingPreviews::dropIfEmpty(const QUuid& stackID) {
    std::erase_if(previews_, [&](const auto& p) { return p.id() == stackID && p.visibleItemIDs().empty(); });
}

bool OutgoingPreviews::hasPresentation(Edge edge) const {
    return std::any_of(previews_.begin(), previews_.end(), [&](const auto& p) { return p.edge == edge; });
}

// Departures at 10.22 and 10.30 give 10.56. Finished cards count while their stack is listed, so
// the result can lie in the past.
std::optional<double> OutgoingPreviews::departureEnd(Edge edge) const {
    std::optional<double> latest;
    for (const auto& preview : previews_) {
        if (preview.edge != edge) {
            continue;
        }
        for (const auto& [id, time] : preview.departures) {
            latest = std::max(latest.value_or(time), time);
        }
    }
    if (!latest) {
        return std::nullopt;
    }
    return *latest + departureLinger;
}

void OutgoingPreviews::publish(const OutgoingPreview& preview, OutgoingLink& link) {
    if (!link.canPreviewFiles()) {
        return;
    }
    const auto& snapshot = preview.snapshot;
    // The link must track this id before the calls below refer to it. If it already does, the pose
    // is not sent again.
    if (link.localFilePreviewID() != snapshot.id) {
        link.trackFilePreview(snapshot.id, snapshot.pose);
    }
    link.setFilePreviewImage(snapshot.image, snapshot.id);
    link.setFilePreviewItems(snapshot.items, snapshot.id, std::nullopt);
    for (const auto& item : snapshot.items) {
        link.setFilePreviewItemImage(item.image, item.id, snapshot.id, false);
    }
}

} // namespace tavrin::outgoing
