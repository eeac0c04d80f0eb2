/*
 * Runs the timed sequence after a burn: a new cue starts the plume, reveal() copies it into
 * revealed_ to bring up the toast, and hide() clears cue_ to end both. The pending step sits in
 * next_. Tab, motion and footer changes redraw the plume through showPlume() and leave that timer
 * alone.
 */
#include "BurnRecovery.h"

#include <QCoreApplication>
#include <algorithm>

namespace tavrin::gallery {

BurnRecovery::BurnRecovery(Scheduler& scheduler, animation::FrameClock& frames,
                           std::function<void(const QString&)> announce, QObject* parent)
    : QObject(parent), scheduler_(scheduler), announce_(std::move(announce)), plume_(frames, scheduler) {}

QString BurnRecovery::message() {
    return QCoreApplication::translate("Gallery", "Recovery: Photos App → Recently Deleted");
}

void BurnRecovery::setLastBurn(const std::optional<surface::TavrinRecoveryCue>& cue) {
    // lastBurn_ outlives the toast, so the same cue handed in again after hide() does not replay.
    if (!cue || cue == lastBurn_) {
        return;
    }
    lastBurn_ = cue;
    cue_ = cue;
    const double revealAt = cue->startedAt + (cue->reduceMotion ? 0 : kRevealDelay);
    // The delay counts from startedAt: a cue arriving 0.1 s late waits 0.24 s more, an overdue one
    // 0.
    next_ = scheduler_.after(std::max(0.0, revealAt - scheduler_.clock().mediaTime()), [this] { reveal(); });
    showPlume();
    Q_EMIT changed();
}

void BurnRecovery::reveal() {
    revealed_ = cue_;
    if (tabActive_ && announce_) {
        announce_(message());
    }
    next_ = scheduler_.after(kShownFor, [this] { hide(); });
    Q_EMIT changed();
}

void BurnRecovery::hide() {
    // revealed_ can stay set, since toastShown() also needs cue_.
    cue_.reset();
    showPlume();
    Q_EMIT changed();
}

void BurnRecovery::setTabActive(bool active) {
    if (active == tabActive_) {
        return;
    }
    tabActive_ = active;
    showPlume();
    Q_EMIT changed();
}

void BurnRecovery::setReduceMotion(bool reduced) {
    if (reduced != reduceMotion_) {
        reduceMotion_ = reduced;
        showPlume();
    }
}

void BurnRecovery::setFooter(double width, double bottomInset) {
    if (width != width_ || bottomInset != bottomInset_) {
        width_ = width;
        bottomInset_ = bottomInset;
        showPlume();
        Q_EMIT changed();
    }
}

void BurnRecovery::showPlume() {
    // cue_ survives a hidden tab, so returning before hide() passes it to the plume again.
    plume_.show(tabActive_ && !reduceMotion_ ? cue_ : std::nullopt, width_, bottomInset_);
}

} // namespace tavrin::gallery
