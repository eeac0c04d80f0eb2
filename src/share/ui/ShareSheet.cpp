/*
 * Turns the state of a ShareSession into the texts, phases and animation values that the sheet
 * binds to. The session's changed signal leads to sessionChanged(), which stamps start times,
 * retargets the particles and plays the success feedback. The frame clock leads to onFrame(),
 * which advances time_ and ends the share once the card has left. The moving values are computed
 * on demand from time_ and those start times, so values read between two updates belong to the
 * same moment. onFrame() returns whether more frames are needed, so whatever starts a movement
 * also has to wake the subscription.
 */
#include "ShareSheet.h"

#include "platform/animation/TimingCurve.h"

#include <algorithm>
#include <cmath>

namespace tavrin::share {
namespace {

using PhaseKind = ShareSession::Phase::Kind;
using RouteKind = ShareSession::Route::Kind;

// The switch has no default, so a compiler can warn when a new kind is not handled. Failed leaves
// the switch and shares the final return, which gives every path a value.
ShareSheet::Phase sheetPhase(PhaseKind kind) {
    switch (kind) {
    case PhaseKind::Preparing:
        return ShareSheet::Phase::Preparing;
    case PhaseKind::Ready:
        return ShareSheet::Phase::Ready;
    case PhaseKind::Sending:
        return ShareSheet::Phase::Sending;
    case PhaseKind::Confirmed:
        return ShareSheet::Phase::Confirmed;
    case PhaseKind::Leaving:
        return ShareSheet::Phase::Leaving;
    case PhaseKind::TransferFailed:
        return ShareSheet::Phase::TransferFailed;
    case PhaseKind::Failed:
        break;
    }
    return ShareSheet::Phase::Failed;
}

// The particles race while the batch goes out and after it arrived.
bool isActive(ShareSheet::Phase phase) {
    return phase == ShareSheet::Phase::Sending || phase == ShareSheet::Phase::Confirmed ||
           phase == ShareSheet::Phase::Leaving;
}

} // namespace

// The shown phase and confirmation start from the session's present state, so a share that is
// already confirmed when the sheet opens plays no success feedback. phase() reads session_, which
// is therefore declared, and so initialized, before them.
ShareSheet::ShareSheet(std::shared_ptr<ShareSession> session, Services services, QObject* parent)
    : QObject(parent), session_(std::move(session)), services_(services), time_(services.clock.mediaTime()),
      shownPhase_(phase()), shownConfirmed_(confirmed()), motion_(ShareParticleMotion::atRest(time_)) {
    // Files that are already there start the card's arrival now. Without this, cardArrival() would
    // stay at 0 until the session's next change.
    if (hasFiles()) {
        arrivedAt_ = time_;
    }
    frameSubscription_ = services_.frames.subscribe(animation::FrameClock::kThirtyHertz,
                                                    [this](double now) { return onFrame(now); });
    QObject::connect(session_.get(), &ShareSession::changed, this, &ShareSheet::sessionChanged);
    // A switch of reduced motion alters the animated values without any change in the session. The
    // frames may also have stopped under reduced motion, so they are woken here.
    QObject::connect(&services_.environment, &ui::Environment::changed, this, [this] {
        Q_EMIT frame();
        frameSubscription_.wake();
    });
    frameSubscription_.wake();
}

ShareSheet::~ShareSheet() = default;

void ShareSheet::cancel() {
    session_->cancel();
}

void ShareSheet::retry() {
    session_->retry();
}

// A stage 320 wide gives 249.6; from about 385 on, the cap of 300 holds.
double ShareSheet::cardWidth(QSizeF stage) const {
    return std::min(0.78 * stage.width(), 300.0);
}

QSizeF ShareSheet::mediaSize(QSizeF stage) const {
    // The lower bound keeps the size positive even for an empty stage, as QML may pass before
    // layout.
    const double limit = std::clamp(std::min(0.48 * stage.width(), 0.6 * stage.height()), 1.0, 184.0);
    const QImage picture = thumbnail();
    if (picture.width() > 0 && picture.height() > 0) {
        // Scaling by the longer side keeps the proportions, and small pictures are enlarged too.
        // In a 375 × 600 stage the limit is min(180, 360) = 180, so a 4000 × 3000 picture becomes
        // 180 × 135.
        const double longer = std::max(picture.width(), picture.height());
        return {picture.width() * limit / longer, picture.height() * limit / longer};
    }
    return {0.63 * limit, 0.8 * limit};
}

// The radius follows the shorter side: 100 × 80 gives 19.2, while 180 × 135 would give 32.4 and is
// held to 26.
double ShareSheet::cornerRadius(QSizeF size) const {
    return std::min(0.24 * std::min(size.width(), size.height()), 26.0);
}

void ShareSheet::sessionChanged() {
    // Refreshed before anything else, because the start times below are taken from time_ and it
    // may be old if the frames had stopped.
    time_ = services_.clock.mediaTime();
    // Only the first appearance of files counts; later changes must not restart the arrival.
    if (!arrivedAt_ && hasFiles()) {
        arrivedAt_ = time_;
    }
    const Phase now = phase();
    if (now != shownPhase_) {
        shownPhase_ = now;
        phaseChanged(now);
    }
    const bool isConfirmed = confirmed();
    // Confirmed and Leaving both count as confirmed, so the step from one to the other plays
    // nothing more, and a session that goes straight to Leaving still gets its feedback.
    if (isConfirmed && !shownConfirmed_) {
        services_.feedback.play(surface::SensoryFeedback::success());
    }
    shownConfirmed_ = isConfirmed;
    Q_EMIT changed();
    Q_EMIT frame();
    frameSubscription_.wake();
}

void ShareSheet::phaseChanged(Phase phase) {
    const bool active = isActive(phase);
    const auto sendStart = session_->sendingStartedAt();
    // While active, the ramp is timed from the session's own start of sending, if it has one,
    // rather than from the moment the change reached the sheet. Coming to rest is timed from now.
    motion_ = motion_.retargeted(active, active && sendStart ? *sendStart : time_);
    // Stamped once, so entering Leaving again cannot restart the card's exit.
    if (phase == Phase::Leaving && !leavingAt_) {
        leavingAt_ = time_;
    }
}

bool ShareSheet::onFrame(double now) {
    // Must come first: leaving() and the other moving values read time_.
    time_ = now;
    if (leavingAt_ && !leavingFinished_ && leaving() >= 1) {
        // Set before the calls below, so no later frame can finish the share a second time. The
        // frame signal goes out first to let the view show the final position.
        leavingFinished_ = true;
        Q_EMIT frame();
        // The card has left: the share completes, and the sheet goes with it.
        session_->finishLeaving();
        // No member is read after finishLeaving(), since the sheet may be gone by then.
        return false;
    }
    Q_EMIT frame();
    return animates();
}

bool ShareSheet::animates() const {
    if (session_->isFinished()) {
        return false;
    }
    // With full motion the card's float has no end, so frames are needed until the session is
    // finished.
    if (!reduceMotion()) {
        return true;
    }
    // With reduced motion only the transitions and the activity indicators move.
    const bool arriving = arrivedAt_ && cardArrival() < 1;
    // A negative progress means that no percentage is known, so the indicator has to move by
    // itself. A known percentage changes only with the session and needs no frames.
    return arriving || (leavingAt_ && !leavingFinished_) || accessory() == Accessory::Looking ||
           (phase() == Phase::Preparing && !hasFiles()) || (showsProgress() && progress() < 0);
}

// Gives 0 without a start, and holds the curve's end value once the duration is over. With a start
// of 10 and a duration of 0.42, a time of 10.21 enters the curve at 0.5. The duration must not be
// zero.
double ShareSheet::eased(const animation::TimingCurve& curve, std::optional<double> start, double duration,
                         double now) {
    if (!start) {
        return 0;
    }
    return curve.progress(std::clamp((now - *start) / duration, 0.0, 1.0));
}

ShareSheet::Phase ShareSheet::phase() const {
    return sheetPhase(session_->phase().kind);
}

// Leaving is included so that the check mark and the received text stay while the card moves out.
bool ShareSheet::confirmed() const {
    return phase() == Phase::Confirmed || phase() == Phase::Leaving;
}

// Empty for TransferFailed as well, which keeps the card and footer and is worded by
// transferFailure().
QString ShareSheet::failure() const {
    return phase() == Phase::Failed ? session_->phase().failure : QString();
}

QString ShareSheet::failureDetail() const {
    return phase() == Phase::Failed ? session_->phase().detail : QString();
}

// Judged by the first file alone. No files, or a payload that is not text, link or image, counts
// as a document.
ShareSheet::FileKind ShareSheet::fileKind() const {
    if (!hasFiles()) {
        return FileKind::Document;
    }
    const auto& kind = session_->files().front().kind;
    if (std::holds_alternative<SharePayload::Text>(kind)) {
        return FileKind::Text;
    }
    if (std::holds_alternative<SharePayload::Link>(kind)) {
        return FileKind::Link;
    }
    if (std::holds_alternative<SharePayload::Image>(kind)) {
        return FileKind::Image;
    }
    return FileKind::Document;
}

QString ShareSheet::fileTitle() const {
    return hasFiles() ? session_->files().front().title : QString();
}

QString ShareSheet::excerpt() const {
    if (!hasFiles()) {
        return {};
    }
    const auto* text = std::get_if<SharePayload::Text>(&session_->files().front().kind);
    return text ? text->preview : QString();
}

QString ShareSheet::countText() const {
    const auto count = session_->files().size();
    return count >= 2 ? QStringLiteral("%1 shared items").arg(count) : QString();
}

// Without a preview this is a null image of width 0, which hasThumbnail() and mediaSize() test
// for.
QImage ShareSheet::thumbnail() const {
    const auto& preview = session_->preview();
    return preview ? preview->image : QImage();
}

bool ShareSheet::hasThumbnail() const {
    const QImage picture = thumbnail();
    return picture.width() > 0 && picture.height() > 0;
}

// The route's text plays two parts: it is the title when the route is Ready, but the detail line
// in recipientDetail() when it is Unavailable.
QString ShareSheet::recipientTitle() const {
    const auto& route = session_->route();
    switch (route.kind) {
    case RouteKind::Unavailable:
        return QStringLiteral("Mac unavailable");
    case RouteKind::Ready:
        return route.text;
    case RouteKind::Looking:
        return QStringLiteral("Paired Mac");
    case RouteKind::Unpaired:
        return QStringLiteral("No paired Mac");
    }
    return {};
}

QString ShareSheet::recipientDetail() const {
    const auto& route = session_->route();
    switch (route.kind) {
    case RouteKind::Unavailable:
        return route.text;
    case RouteKind::Ready:
        // Progress is checked first, leaving the detail empty while progressLabel() words the
        // sending.
        if (showsProgress()) {
            return {};
        }
        if (confirmed()) {
            return QStringLiteral("Received on Mac");
        }
        return phase() == Phase::TransferFailed ? QStringLiteral("Transfer not confirmed") : QStringLiteral("Paired Mac");
    case RouteKind::Looking:
        return QStringLiteral("Looking on the local network…");
    case RouteKind::Unpaired:
        return QStringLiteral("Pair a Mac in the Tavrin app first.");
    }
    return {};
}

bool ShareSheet::showsProgress() const {
    return session_->route().kind == RouteKind::Ready && phase() == Phase::Sending;
}

double ShareSheet::progress() const {
    const auto& percent = session_->sentPercent();
    return percent ? *percent / 100.0 : -1;
}

// The item under way is one past those sent: with 1 of 3 sent it reads "item 2 of 3". The minimum
// keeps it from reading "4 of 3" when all are sent but the phase is still Sending.
QString ShareSheet::progressLabel() const {
    const auto files = static_cast<int>(session_->files().size());
    if (files >= 2) {
        return QStringLiteral("Sending item %1 of %2").arg(std::min(session_->sentCount() + 1, files)).arg(files);
    }
    return QStringLiteral("Sending to Mac");
}

// The route decides before the phase, so an unavailable Mac offers Retry even on a confirmed
// share.
ShareSheet::Accessory ShareSheet::accessory() const {
    switch (session_->route().kind) {
    case RouteKind::Unavailable:
        return Accessory::Retry;
    case RouteKind::Looking:
        return Accessory::Looking;
    case RouteKind::Ready:
    case RouteKind::Unpaired:
        break;
    }
    return confirmed() ? Accessory::Check : Accessory::None;
}

// The count of confirmed items is named only when there is one; otherwise the text speaks of all
// the items.
QString ShareSheet::transferFailure() const {
    if (phase() != Phase::TransferFailed) {
        return {};
    }
    const int sent = session_->sentCount();
    if (sent >= 1) {
        return QStringLiteral("The Mac confirmed %1 of %2 items. Check your Mac before sharing again.")
            .arg(sent)
            .arg(session_->files().size());
    }
    return QStringLiteral("Check your Mac before sharing these items again.");
}

QString ShareSheet::cancelTitle() const {
    switch (phase()) {
    case Phase::Preparing:
    case Phase::Ready:
    case Phase::Sending:
        return QStringLiteral("Cancel");
    case Phase::Failed:
    case Phase::TransferFailed:
        return QStringLiteral("Close");
    case Phase::Confirmed:
    case Phase::Leaving:
        break;
    }
    return {};
}

// Distance and speed are both sampled at time_, so they describe the same point of the ramp.
// Reduced motion ignores the ramp altogether.
double ShareSheet::particleDistance() const {
    return reduceMotion() ? 0 : motion_.sample(time_).distance;
}

double ShareSheet::particleSpeed() const {
    return reduceMotion() ? ShareParticleMotion::kRestSpeed : motion_.sample(time_).speed;
}

double ShareSheet::cardAngle() const {
    if (reduceMotion()) {
        return 0;
    }
    // Swings between -10.4 and -5.6, about once in 4.5 seconds. cardLift() takes about 3.7
    // seconds, so tilt and lift drift against each other.
    return std::sin(1.4 * time_) * 2.4 - 8;
}

double ShareSheet::cardLift() const {
    return reduceMotion() ? 0 : 4 * std::sin(1.7 * time_);
}

double ShareSheet::cardArrival() const {
    if (reduceMotion()) {
        return eased(animation::TimingCurve::easeInOut(), arrivedAt_, kReducedArrivalDuration, time_);
    }
    return eased(animation::TimingCurve::easeOut(), arrivedAt_, kArrivalDuration, time_);
}

// The duration is chosen at each call, so turning on reduced motion 0.2 seconds into the exit puts
// it past 0.16 and completes it at once.
double ShareSheet::leaving() const {
    return eased(animation::TimingCurve::easeIn(), leavingAt_,
                 reduceMotion() ? kReducedLeavingDuration : kLeavingDuration, time_);
}

} // namespace tavrin::share
