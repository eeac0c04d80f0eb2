/*
 * Runs one overlay's pull-back of a waiting stack, from the finger's grab to the cards' flight
 * home. Drag calls keep the grab, and a release outside the drop zone asks the queue for a
 * retraction. The next follow() that finds this retraction on its edge and section, with the tab
 * active, keys the landing coroutine with its id. The coroutine builds the return flight, and
 * finishReturn() clears it and tells the queue. The callbacks for controls, reduced motion and
 * changes are called unchecked, so Parts must supply them; the tiles' callbacks may be absent.
 */
#include "CardPullBack.h"

#include <algorithm>

namespace tavrin::cards {

// landing_ takes the scheduler from parts_, since `parts` has been moved from by then; parts_ must
// therefore stay declared before landing_.
CardPullBack::CardPullBack(Parts parts)
    : parts_(std::move(parts)),
      landing_(parts_.scheduler, [this](std::optional<QUuid> id, CancellationToken token) {
          return landRetraction(id, std::move(token));
      }) {}

CardPullBack::~CardPullBack() { disappear(); }

bool CardPullBack::pullingAllowed() const {
    return tabActive_ && !landingArrivals_ && !parts_.queue.retraction();
}

const outgoing::Retraction* CardPullBack::retractionHere() const {
    return retractionOn(parts_.queue.retraction(), parts_.edge);
}

void CardPullBack::follow(bool tabActive, bool landingArrivals) {
    tabActive_ = tabActive;
    landingArrivals_ = landingArrivals;
    if (!tabActive && returnFlight_) {
        finishReturn(returnFlight_->request.id());
    }
    // Read only after finishReturn(), which may have changed the queue's retraction.
    const outgoing::Retraction* retraction = retractionHere();
    std::optional<QUuid> key;
    if (tabActive && retraction != nullptr && retraction->preview.source == parts_.section) {
        key = retraction->id();
    }
    landing_.update(key);
}

void CardPullBack::disappear() {
    landing_.disappear();
    releaseGrab();
    if (returnFlight_) {
        finishReturn(returnFlight_->request.id());
    }
}

CardPullBack::CardPull CardPullBack::pullFor(const PreviewCard& card) const {
    CardPull pull;
    if (card.receiving) {
        return pull;
    }
    const auto& jobs = parts_.queue.jobs();
    // Jobs are matched by the stack's id, not the card's, so the cards of one stack become
    // cancellable together.
    const bool queued =
        std::any_of(jobs.begin(), jobs.end(), [&](const auto& job) { return job.id == card.preview.id; });
    pull.cancellable = pullingAllowed() && !card.hasDeparted() && queued;
    const outgoing::Retraction* retraction = retractionHere();
    // A retraction wins over a grab: once the queue has accepted, the card takes its offset and
    // layout time from the request.
    if (retraction != nullptr && retraction->stackIndices.count(card.id) != 0) {
        pull.returnLayoutTime = retraction->layoutTime;
        pull.pullOffset = QPointF(retraction->offset.width(), retraction->offset.height());
    } else if (grab_ && grab_->id == card.preview.id && !card.hasDeparted()) {
        pull.heldLayoutTime = grab_->startedAt;
        pull.pullOffset = grab_->offset;
    }
    return pull;
}

void CardPullBack::dragChanged(const QUuid& stackID, double x, QPointF translation, double now) {
    if (!grab_) {
        grab_ = Grab{stackID, now, {}};
    }
    // The first stack grabbed keeps the grab; drags on another stack are ignored until it is
    // released.
    if (grab_->id != stackID) {
        return;
    }
    grab_->offset = translation;
    if (const auto controls = parts_.controls(); controls.trackRetraction) {
        controls.trackRetraction(x, stackID);
    }
    parts_.changed();
}

void CardPullBack::dragEnded(const QUuid& stackID, double x, QPointF translation, double now,
                             const std::vector<PreviewCard>& outgoing) {
    const auto controls = parts_.controls();
    if (controls.isOutsideFileDropZone && controls.isOutsideFileDropZone(x)) {
        retract(stackID, translation, now, outgoing);
    }
    // After an accepted retraction the grab is already gone and this does nothing, so the tracking
    // is not cleared on top of the commit. Otherwise it lets the stack go.
    releaseGrab();
}

void CardPullBack::releaseGrab() {
    if (!grab_) {
        return;
    }
    grab_.reset();
    if (const auto controls = parts_.controls(); controls.trackRetraction) {
        controls.trackRetraction(std::nullopt, std::nullopt);
    }
    parts_.changed();
}

bool CardPullBack::retract(const QUuid& stackID, QPointF offset, double now, const std::vector<PreviewCard>& outgoing) {
    std::map<QUuid, int> stackIndices;
    for (const PreviewCard& card : outgoing) {
        if (card.preview.id == stackID && !card.hasDeparted()) {
            stackIndices[card.id] = card.queuePosition ? card.queuePosition->index : 0;
        }
    }
    // The layout time is when the grab began, not the release: grabbed at 10.0 and let go at 10.8,
    // the stack is retracted with 10.0, the time pullFor() held it at.
    const double layoutTime = grab_ ? grab_->startedAt : now;
    if (!parts_.queue.retract(stackID, std::move(stackIndices), QSizeF(offset.x(), offset.y()), layoutTime)) {
        return false;
    }
    grab_.reset();
    if (const auto controls = parts_.controls(); controls.commitRetraction) {
        controls.commitRetraction();
    }
    parts_.changed();
    return true;
}

// The pulled-back cards fly into their tiles: a tile that shows up within 0.16 s is their target, the
// tiles are shown again as the cards arrive, and the flight ends 0.12 s later.
Task<> CardPullBack::landRetraction(std::optional<QUuid> id, CancellationToken token) {
    const outgoing::Retraction* retraction = retractionHere();
    if (!id || retraction == nullptr || retraction->id() != *id || !tabActive_ ||
        retraction->preview.source != parts_.section) {
        co_return;
    }
    Scheduler& scheduler = parts_.scheduler;
    const double start = scheduler.clock().mediaTime();
    // The ids are copied because `retraction` points into the queue's state, which can change
    // during the waits below; it is fetched and compared again after them.
    std::set<QUuid> ids;
    for (const auto& entry : retraction->stackIndices) {
        ids.insert(entry.first);
    }
    const auto ask = [&] {
        std::map<QUuid, ReturnTarget> answers;
        for (const QUuid& itemID : ids) {
            answers[itemID] = parts_.tiles.target ? parts_.tiles.target(itemID) : ReturnTarget{};
        }
        return answers;
    };
    std::map<QUuid, ReturnTarget> answers = ask();
    const auto missing = [&] {
        return std::any_of(answers.begin(), answers.end(), [](const auto& entry) { return !entry.second.frame; });
    };
    while (missing() && scheduler.clock().mediaTime() < start + kTileWait) {
        co_await sleepFor(scheduler, kTileWaitStep, token);
        answers = ask();
    }
    token.checkCancellation();
    retraction = retractionHere();
    if (retraction == nullptr || retraction->id() != *id) {
        co_return;
    }
    const double t = scheduler.clock().mediaTime();
    const double duration = parts_.reduceMotion() ? kReturnDurationReduced : kReturnDuration;
    const double end = t + duration;
    ReturnFlight flight{*retraction, {}};
    // An item still without a tile gets a landing too, only with no frame. Starting at 5.0 with
    // full motion, the flight ends and the fade starts at 5.31, and the flight is finished about
    // 5.43.
    for (const auto& [itemID, answer] : answers) {
        flight.landings.insert(itemID, PhotoLanding{answer.frame, answer.image, t, duration, end});
    }
    if (parts_.tiles.returningChanged) {
        parts_.tiles.returningChanged(ids);
    }
    returnFlight_ = std::move(flight);
    parts_.changed();
    co_await sleepFor(scheduler, std::max(0.0, end - scheduler.clock().mediaTime()), token);
    if (parts_.tiles.reveal) {
        parts_.tiles.reveal(ids);
    }
    co_await sleepFor(scheduler, kReturnLinger, token);
    finishReturn(*id);
}

void CardPullBack::finishReturn(const QUuid& retractionID) {
    // Ignoring other ids keeps a late call from ending a newer flight. The flight is cleared
    // before the callbacks, so a nested call from one of them returns here.
    if (!returnFlight_ || returnFlight_->request.id() != retractionID) {
        return;
    }
    returnFlight_.reset();
    if (parts_.tiles.returningChanged) {
        parts_.tiles.returningChanged({});
    }
    parts_.queue.finishRetraction(retractionID);
    parts_.changed();
}

} // namespace tavrin::cards
