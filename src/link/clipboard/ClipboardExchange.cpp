/*
 * Runs the clipboard exchange between phone and desktop, with the host's role deciding which half
 * handles an incoming message. On the phone a drag begins, moves and drops, then waits for a
 * receipt; a drop made without a connection is held in pending_ and sent after connecting.
 * request_ names the exchange awaiting an answer, activity_ its stage and drag_ the card on
 * screen, and resetClipboardRequest() clears the first two together with pending_. The desktop
 * answers from deskOffer_, its last offer, and deskDrag_, the drag announced to it. Delayed
 * callbacks compare ids before acting, so one that belongs to a finished drag or request does
 * nothing.
 */
#include "link/clipboard/ClipboardExchange.h"

#include "link/clipboard/ClipboardContents.h"

#include <algorithm>
#include <cmath>

namespace tavrin::link {
namespace {

using Kind = ClipboardMessage::Kind;

const QString kPairFirst = QStringLiteral("Pair with your Mac first.");
const QString kPasteAgain = QStringLiteral("The clipboard changed. Paste it again first.");

// The pose of a card when its drag begins.
constexpr TavrinFilePreview::Pose kDragStartPose{0.5, 0.5, 106, 1.35, 0};

} // namespace

// Host and scheduler are held by reference and must outlive this object. The pasteboard may be
// null: received contents are then refused, clearing fails and the desktop offers nothing.
ClipboardExchange::ClipboardExchange(ClipboardHost& host, Scheduler& scheduler, pasteboard::Pasteboard* pasteboard)
    : host_(host), scheduler_(scheduler), pasteboard_(pasteboard) {}

ClipboardExchange::~ClipboardExchange() = default;

// Decides whether a drag is mirrored on the Mac. When this is false a drag toward the Mac still
// runs on the phone, and its drop is queued.
bool ClipboardExchange::dragsReachTheMac() const {
    return host_.hasConnection() && host_.supportsClipboardDrag() && host_.isConnected();
}

// False covers a blocked session, a message that cannot be encoded, one over the size limit and a
// frame the host refuses. Callers that then wait for an answer check the result; the others ignore
// it.
bool ClipboardExchange::send(const ClipboardMessage& message) {
    if (host_.receivesTrustedFilesOnly() || host_.inShareSession()) {
        return false;
    }
    const auto payload = encodeClipboardMessage(message);
    if (!payload || payload->size() > kMaxPayloadBytes) {
        return false;
    }
    return host_.sendClipboardFrame(*payload);
}

void ClipboardExchange::setNotice(std::optional<ClipboardNotice> notice) {
    if (notice_ != notice) {
        notice_ = std::move(notice);
        Q_EMIT noticeChanged();
    }
}

void ClipboardExchange::setActivity(std::optional<ClipboardActivity> activity) {
    if (activity_ != activity) {
        activity_ = activity;
        Q_EMIT activityChanged();
    }
}

void ClipboardExchange::setPhoneCard(std::optional<PhoneClipboardCard> card) {
    if (phoneCard_ != card) {
        phoneCard_ = std::move(card);
        Q_EMIT phoneCardChanged();
    }
}

void ClipboardExchange::setMacOffer(std::optional<ClipboardOffer> offer) {
    if (macOffer_ != offer) {
        macOffer_ = std::move(offer);
        Q_EMIT macOfferChanged();
    }
}

void ClipboardExchange::setDrag(std::optional<ClipboardDrag> drag) {
    // Compared by identity and times too: a drag holding NaN never equals itself.
    if (drag_.has_value() || drag.has_value()) {
        drag_ = std::move(drag);
        Q_EMIT dragChanged();
    }
}

void ClipboardExchange::fail(const QString& text) {
    setNotice(ClipboardNotice{QUuid::createUuid(), text, false});
}

// The request.

void ClipboardExchange::finishClipboard(bool success, std::optional<QString> message) {
    QString successText = QStringLiteral("Clipboard copied");
    // The wording depends on activity_, so it is chosen before the reset below clears it. The
    // desktop sets no activity and keeps the general text. A message passed in replaces the text
    // even on success.
    if (activity_ == ClipboardActivity::CopyingFromMac) {
        successText = QStringLiteral("Copied to iPhone");
    } else if (activity_ == ClipboardActivity::WritingToMac) {
        successText = QStringLiteral("Copied to Mac");
    }
    resetClipboardRequest();
    const QString text =
        message.value_or(success ? successText : QStringLiteral("Couldn’t copy the clipboard"));
    setNotice(ClipboardNotice{QUuid::createUuid(), text, success});
}

// Ends the request but leaves drag_ and notice_ alone, which lets a confirmed card stay on screen
// after its request is over.
void ClipboardExchange::resetClipboardRequest() {
    receiptTimeout_.cancel();
    request_.reset();
    pending_.reset();
    setActivity(std::nullopt);
}

void ClipboardExchange::beginReceiptTimeout(const QUuid& id) {
    receiptTimeout_ = scheduler_.after(kReceiptTimeout, [this, id] {
        if (request_ == id) {
            finishLostReceipt();
        }
    });
}

void ClipboardExchange::finishLostReceipt() {
    // Copied first, because aborting the gesture resets the activity that the message below
    // depends on.
    const auto activity = activity_;
    if (drag_ && drag_->id == request_) {
        abortClipboardGesture(drag_->id, true);
    }
    finishClipboard(false, activity == ClipboardActivity::WritingToMac
                               ? std::optional(QStringLiteral("Mac didn’t confirm the clipboard update."))
                               : std::nullopt);
}

void ClipboardExchange::cancelClipboardRequest() {
    // Contents already sent to the Mac cannot be recalled, so that stage runs on until its receipt
    // or timeout. Waiting and copying from the Mac can be cancelled.
    if (host_.role() != Role::Phone || !activity_ || activity_ == ClipboardActivity::WritingToMac) {
        return;
    }
    if (drag_ && drag_->id == request_) {
        // This also resets the request, since the drag and the request share one id.
        abortClipboardGesture(drag_->id, true);
        return;
    }
    resetClipboardRequest();
    setNotice(std::nullopt);
}

void ClipboardExchange::dismissClipboardNotice(const QUuid& id) {
    // The id must match, so a late dismissal of an earlier notice leaves a newer one in place.
    if (notice_ && notice_->id == id) {
        setNotice(std::nullopt);
    }
}

void ClipboardExchange::setClipboardTabVisible(bool visible) {
    if (host_.role() != Role::Phone || tabVisible_ == visible) {
        return;
    }
    tabVisible_ = visible;
    Q_EMIT tabVisibleChanged();
    if (visible) {
        refreshClipboardOffers();
        return;
    }
    setMacOffer(std::nullopt);
    // A card still held is given up when the tab goes away. A released one stays, because its
    // request is waiting for the answer.
    if (drag_ && !drag_->releasedAt) {
        abortClipboardGesture(drag_->id, true);
    }
}

void ClipboardExchange::linkConnected() {
    // Comes before the refresh: a queued clipboard sets activity_, which makes the refresh return
    // without asking for an offer while the contents are being written.
    resumeClipboardRequest();
    refreshClipboardOffers();
}

void ClipboardExchange::linkDisconnected() {
    phoneDragSample_.reset();
    // Cleared before the lost request is handled, so finishLostReceipt() finds no drag and does
    // not send a cancel.
    setDrag(std::nullopt);
    setMacOffer(std::nullopt);
    deskDrag_.reset();
    if (request_) {
        finishLostReceipt();
    } else if (pending_ && host_.pairingServiceName() != pending_->peer) {
        // Queued contents survive a disconnect as long as the same peer stays paired; otherwise
        // they are given up here.
        finishClipboard(false, kPairFirst);
    }
}

// The phone's clipboard toward the desktop.

void ClipboardExchange::stagePhoneClipboard(const ClipboardContents& contents, const QImage& bitmap,
                                            std::int64_t pasteboardChangeCount, const std::optional<QString>& leftOut) {
    if (!clipboard::isSupported(contents)) {
        // The caller's own reason is shown when nothing is left to send. If something remains, the
        // general text covers unsupported contents.
        fail(leftOut && contents.empty() ? *leftOut : QStringLiteral("The clipboard is empty or too large."));
        return;
    }
    if (leftOut) {
        // What remains is still staged below; the notice tells about the part that was left out.
        fail(*leftOut);
    } else if (!activity_) {
        // A notice is left standing while a request is running.
        setNotice(std::nullopt);
    }
    rememberPhoneClipboard(contents, bitmap, pasteboardChangeCount);
}

void ClipboardExchange::rememberPhoneClipboard(const ClipboardContents& contents, const QImage& bitmap,
                                               std::int64_t changeCount) {
    phoneContents_ = contents;
    // A picture decoded here serves both the card and the preview, so the data is not decoded a
    // second time.
    const QImage picture = bitmap.isNull() ? clipboard::cardBitmap(contents) : bitmap;
    const auto preview = clipboard::makePreview(contents, picture);
    if (!preview) {
        setPhoneCard(std::nullopt);
        return;
    }
    // The change count ties the card to one state of the pasteboard; clearPhoneClipboard()
    // compares it before erasing anything.
    setPhoneCard(PhoneClipboardCard{QUuid::createUuid(), *preview, picture, changeCount});
}

bool ClipboardExchange::clearPhoneClipboard(const QUuid& cardID) {
    if (!phoneCard_ || phoneCard_->id != cardID) {
        return false;
    }
    // A different count means something was copied since the card was made, and clearing now would
    // erase that instead.
    if (!pasteboard_ || phoneCard_->pasteboardChangeCount != pasteboard_->changeCount()) {
        fail(kPasteAgain);
        return false;
    }
    pasteboard_->setItems({}, true);
    phoneContents_.reset();
    setPhoneCard(std::nullopt);
    setNotice(std::nullopt);
    return true;
}

bool ClipboardExchange::beginClipboardDrag(ClipboardDirection direction) {
    // One drag or request runs at a time. A confirmed card still on screen also blocks a new drag,
    // because drag_ is set until its hold ends.
    if (host_.role() != Role::Phone || !tabVisible_ || activity_ || drag_ || host_.isTransferring()) {
        return false;
    }
    if (!host_.pairingServiceName()) {
        finishClipboard(false, kPairFirst);
        return false;
    }
    ClipboardDrag drag;
    drag.direction = direction;
    if (direction == ClipboardDirection::ToPhone) {
        // The contents of this card are on the Mac, so dragging it needs a live connection and an
        // offer.
        if (!host_.isConnected() || !host_.supportsClipboardDrag() || !macOffer_) {
            return false;
        }
        drag.preview = macOffer_->preview;
        // Lets the desktop check at the drop that the dragged offer is still its current one.
        drag.offerID = macOffer_->id;
    } else {
        // Dragging toward the Mac also works offline, since the drop can be queued. It is refused
        // when a connected Mac does not support drags.
        if (!phoneCard_ || (host_.isConnected() && !host_.supportsClipboardDrag())) {
            return false;
        }
        drag.preview = phoneCard_->preview;
    }
    drag.id = QUuid::createUuid();
    drag.beganAt = now();
    drag.pose = kDragStartPose;
    drag.pull = 0;

    setNotice(std::nullopt);
    setDrag(drag);
    // Without a sample dropClipboardDrag() refuses, so a drag has to move at least once before it
    // can be dropped.
    phoneDragSample_.reset();
    // Makes the first move count as overdue, so it is sent at once.
    lastMotionAt_ = -std::numeric_limits<double>::infinity();
    if (dragsReachTheMac()) {
        // The preview goes along only toward the Mac; in the other direction the card came from
        // the Mac's own offer, and its id is enough.
        send(ClipboardMessage::dragBegin(
            drag.id, direction,
            direction == ClipboardDirection::ToMac ? std::optional(drag.preview) : std::nullopt, drag.offerID));
    }
    return true;
}

void ClipboardExchange::moveClipboardDrag(double pull, const TavrinFilePreview::Pose& pose) {
    if (!drag_ || drag_->releasedAt || !std::isfinite(pull) || !pose.isValid()) {
        return;
    }
    // drag_ keeps its starting pose during the gesture. Moves live in phoneDragSample_ and are
    // reported by motion(), so dragChanged() does not fire for them.
    ClipboardDrag sample = *drag_;
    sample.pull = std::clamp(pull, 0.0, 1.0);
    sample.pose = pose;
    phoneDragSample_ = sample;
    const double time = now();
    // Limits how often moves go out. A sample arriving a quarter of the interval after the last
    // send schedules one for the remaining three quarters, and later samples in that time just
    // replace the stored one.
    if (time - lastMotionAt_ >= kMotionInterval) {
        trailingMotion_.cancel();
        sendMotion(sample, time);
    } else if (!trailingMotion_.isScheduled()) {
        // The newest sample waits for the end of the interval; one delayed send takes whatever is newest then.
        trailingMotion_ = scheduler_.after(lastMotionAt_ + kMotionInterval - time, [this] {
            // The drag may have been dropped, ended or replaced while the timer ran.
            if (drag_ && !drag_->releasedAt && phoneDragSample_ && phoneDragSample_->id == drag_->id) {
                sendMotion(*phoneDragSample_, now());
            }
        });
    }
}

void ClipboardExchange::sendMotion(const ClipboardDrag& sample, double time) {
    lastMotionAt_ = time;
    // Emitted even when the Mac cannot be reached, so motion can still be followed on the phone.
    Q_EMIT motion(sample);
    if (dragsReachTheMac()) {
        send(ClipboardMessage::dragMove(sample.id, sample.pull, sample.pose));
    }
}

bool ClipboardExchange::dropClipboardDrag() {
    // A refused drop leaves the drag as it was; abortClipboardGesture() can then end it.
    if (!drag_ || drag_->releasedAt || !phoneDragSample_ || phoneDragSample_->id != drag_->id ||
        phoneDragSample_->pull < kDropPull) {
        return false;
    }
    const bool toMac = drag_->direction == ClipboardDirection::ToMac;
    // Stays empty for a drag toward the phone, where the drop message asks the Mac for its
    // contents instead.
    const std::optional<ClipboardContents> contents = toMac ? phoneContents_ : std::nullopt;
    if (toMac && !contents) {
        abortClipboardGesture();
        finishClipboard(false, kPasteAgain);
        return false;
    }
    // Taking the sample out also keeps a trailing motion that is still scheduled from being sent
    // after the drop.
    ClipboardDrag dropped = *std::exchange(phoneDragSample_, std::nullopt);
    if (!dragsReachTheMac()) {
        // The card disappears at once because no receipt will come for it. A drop toward the phone
        // has nothing to queue and returns false.
        setDrag(std::nullopt);
        return contents && queueDropToMac(*contents);
    }
    dropped.releasedAt = now();
    dropped.pull = kDroppedPull;
    setDrag(dropped);
    // Request and activity are set before the messages go out, so that an answer finds the request
    // it belongs to.
    request_ = dropped.id;
    setActivity(toMac ? ClipboardActivity::WritingToMac : ClipboardActivity::CopyingFromMac);
    // Sent past the rate limit, so the Mac has the release pose before the drop arrives.
    send(ClipboardMessage::dragMove(dropped.id, kDroppedPull, dropped.pose));
    if (send(ClipboardMessage::dragDrop(dropped.id, contents))) {
        beginReceiptTimeout(dropped.id);
        return true;
    }
    abortClipboardGesture(dropped.id, true);
    finishClipboard(false, QStringLiteral("The clipboard is too large to send."));
    return false;
}

void ClipboardExchange::abortClipboardGesture() {
    if (drag_ && !drag_->releasedAt) {
        abortClipboardGesture(drag_->id, true);
    }
}

// The id is taken by value on purpose of correctness: callers pass drag_->id, and setDrag() below
// destroys the drag it came from before the id is compared with request_.
void ClipboardExchange::abortClipboardGesture(QUuid id, bool tellTheMac) {
    if (tellTheMac && host_.hasConnection() && host_.supportsClipboardDrag()) {
        send(ClipboardMessage::dragCancel(id));
    }
    phoneDragSample_.reset();
    setDrag(std::nullopt);
    if (request_ == id) {
        resetClipboardRequest();
    }
}

// Whether the contents were queued: a failed queueing has said why in a notice.
bool ClipboardExchange::queueDropToMac(const ClipboardContents& contents) {
    if (host_.role() != Role::Phone || host_.sharingOnly() || host_.inShareSession() || activity_) {
        return false;
    }
    const auto peer = host_.pairingServiceName();
    if (!peer) {
        finishClipboard(false, kPairFirst);
        return false;
    }
    setNotice(std::nullopt);
    // The peer's name is stored with the contents, so they are not sent to another Mac that is
    // paired later.
    pending_ = PendingClipboard{*peer, contents};
    setActivity(ClipboardActivity::Waiting);
    // Sends right away if a connection is already up; otherwise the contents stay queued.
    resumeClipboardRequest();
    return true;
}

void ClipboardExchange::resumeClipboardRequest() {
    // Returning here keeps the contents waiting. The receipt timeout starts after sending, so
    // waiting for a connection has no time limit.
    if (!pending_ || !host_.isConnected() || !host_.hasConnection()) {
        return;
    }
    if (host_.pairingServiceName() != pending_->peer || !host_.supportsClipboardDrag()) {
        finishClipboard(false, QStringLiteral("Update Tavrin on your Mac."));
        return;
    }
    const ClipboardContents contents = std::exchange(pending_, std::nullopt)->contents;
    const QUuid id = QUuid::createUuid();
    request_ = id;
    setActivity(ClipboardActivity::WritingToMac);
    // Queued contents travel under a new id without a drag, so the Mac answers with a plain
    // receipt and not a drag receipt.
    if (send(ClipboardMessage::contentsOf(id, contents))) {
        beginReceiptTimeout(id);
    } else {
        finishClipboard(false, QStringLiteral("The clipboard is empty or too large to send."));
    }
}

// The desktop's clipboard toward the phone, and every message that arrives.

void ClipboardExchange::refreshClipboardOffers() {
    if (host_.role() != Role::Phone || host_.receivesTrustedFilesOnly() || !tabVisible_ ||
        !host_.supportsClipboardDrag() || !host_.isConnected() || !host_.hasConnection() || activity_ ||
        host_.isTransferring()) {
        return;
    }
    if (!drag_) {
        send(ClipboardMessage::offerRequest(macOffer_ ? std::optional(macOffer_->id) : std::nullopt,
                                            kPresentationVersion));
    } else if (!drag_->releasedAt && phoneDragSample_ && phoneDragSample_->id == drag_->id) {
        // With a drag under way no new offer is requested. Its latest sample is sent again,
        // subject to the same rate limit.
        moveClipboardDrag(phoneDragSample_->pull, phoneDragSample_->pose);
    }
}

void ClipboardExchange::handle(const ClipboardMessage& message) {
    if (host_.receivesTrustedFilesOnly()) {
        return;
    }
    if (host_.role() == Role::Phone) {
        handleOnPhone(message);
    } else {
        handleOnDesk(message);
    }
}

void ClipboardExchange::handleOnPhone(const ClipboardMessage& m) {
    switch (m.kind) {
    case Kind::Receipt:
        // A plain receipt settles queued contents. While a card is up, the answer has to come as a
        // drag receipt.
        if (request_ == m.id && !drag_) {
            finishClipboard(m.saved, std::nullopt);
        }
        return;
    case Kind::Offer:
        takeOffer(m.offer);
        return;
    case Kind::DragCancel:
        takeDragCancel(m.id);
        return;
    case Kind::DragContents:
        // Contents are accepted only for the dropped card that asked for them; anything late or
        // for another id is ignored.
        if (host_.supportsClipboardDrag() && request_ == m.id && drag_ && drag_->id == m.id &&
            drag_->direction == ClipboardDirection::ToPhone) {
            saveClipboardDrag(*m.contents, m.id);
        }
        return;
    case Kind::DragReceipt:
        takeDragReceipt(m.id, m.saved, m.confirmedAt);
        return;
    default:
        // The rest are the phone's own messages, or answers to requests it never makes.
        return;
    }
}

void ClipboardExchange::takeOffer(const std::optional<ClipboardOffer>& offer) {
    // An absent offer is a valid answer and clears the card, while an offer with an invalid
    // preview leaves the current one unchanged.
    if (!tabVisible_ || !host_.supportsClipboardDrag() || (offer && !offer->preview.isValid())) {
        return;
    }
    setMacOffer(offer);
}

void ClipboardExchange::takeDragCancel(const QUuid& id) {
    if (!host_.supportsClipboardDrag() || !drag_ || drag_->id != id) {
        return;
    }
    // Read before the drag is cleared, since it decides whether the cancel is reported as a
    // failure.
    const bool dropped = drag_->releasedAt.has_value();
    setDrag(std::nullopt);
    if (request_ == id) {
        if (dropped) {
            finishClipboard(false, QStringLiteral("Mac couldn’t accept the clipboard. Try again."));
        } else {
            resetClipboardRequest();
        }
    }
    // Comes last because a refresh does nothing while an activity is set.
    refreshClipboardOffers();
}

void ClipboardExchange::takeDragReceipt(const QUuid& id, bool saved, std::optional<double> confirmedAt) {
    if (!host_.supportsClipboardDrag() || request_ != id || !drag_ || drag_->id != id) {
        return;
    }
    std::optional<double> local;
    // The time arrives on the Mac's clock and is converted to the local one. A missing or
    // non-finite time makes completeClipboardDrag() use the present moment.
    if (confirmedAt && std::isfinite(*confirmedAt)) {
        local = host_.toLocalTime(*confirmedAt);
    }
    completeClipboardDrag(saved, local);
}

void ClipboardExchange::saveClipboardDrag(const ClipboardContents& contents, const QUuid& id) {
    const bool saved = writeReceivedClipboard(contents);
    std::optional<double> confirmation;
    if (saved) {
        // The moment lies slightly ahead and is sent in the peer's clock, so both devices can
        // confirm at the same time.
        confirmation = now() + kConfirmationLead;
        send(ClipboardMessage::dragReceipt(id, true, host_.toPeerTime(*confirmation)));
    } else {
        send(ClipboardMessage::dragReceipt(id, false, std::nullopt));
    }
    completeClipboardDrag(saved, confirmation);
}

void ClipboardExchange::completeClipboardDrag(bool saved, std::optional<double> confirmedAt) {
    if (!saved || !drag_) {
        // The card goes first and the request next, so the refresh that follows is not blocked by
        // either.
        setDrag(std::nullopt);
        finishClipboard(false, QStringLiteral("Couldn’t copy. The clipboard may have changed."));
        refreshClipboardOffers();
        return;
    }
    ClipboardDrag confirmed = *drag_;
    confirmed.confirmationAt = confirmedAt.value_or(now());
    setDrag(confirmed);
    // Ends the request while drag_ stays, so the confirmed card remains visible until the hold
    // below is over.
    finishClipboard(true, std::nullopt);
    // Counted from the confirmation, not from now: if that is 0.2 s ahead, the card stays 0.2 s
    // longer than the hold. A confirmation far enough in the past gives 0 rather than a negative
    // delay.
    const double hold = std::max(0.0, *confirmed.confirmationAt + kConfirmedCardHold - now());
    confirmedCardHold_ = scheduler_.after(hold, [this, id = confirmed.id] {
        if (drag_ && drag_->id == id) {
            setDrag(std::nullopt);
            refreshClipboardOffers();
        }
    });
}

bool ClipboardExchange::writeReceivedClipboard(const ClipboardContents& contents) {
    if (!pasteboard_ || !clipboard::isSupported(contents)) {
        return false;
    }
    pasteboard_->setItems(clipboard::pasteboardItems(contents), true);
    // The count is read after the write, which itself changes the pasteboard. Read earlier, it
    // would make the new card look outdated to clearPhoneClipboard().
    rememberPhoneClipboard(contents, QImage(), pasteboard_->changeCount());
    Q_EMIT received(contents);
    return true;
}

// The desktop's half.

void ClipboardExchange::handleOnDesk(const ClipboardMessage& m) {
    switch (m.kind) {
    case Kind::Request:
        // The desktop does not hand out its clipboard for a plain request; it answers with a
        // failed receipt, and its contents leave by way of a drop.
        send(ClipboardMessage::receipt(m.id, false));
        return;
    case Kind::Contents: {
        if (!host_.supportsClipboardDrag() || request_ || drag_ || host_.isTransferring()) {
            // A refusal is answered too, so the phone need not wait for its timeout.
            send(ClipboardMessage::receipt(m.id, false));
            return;
        }
        const bool saved = writeReceivedClipboard(*m.contents);
        send(ClipboardMessage::receipt(m.id, saved));
        finishClipboard(saved, std::nullopt);
        return;
    }
    case Kind::OfferRequest:
        if (host_.supportsClipboardDrag()) {
            send(ClipboardMessage::offerOf(currentDeskOffer()));
        }
        return;
    case Kind::DragBegin:
        if (host_.supportsClipboardDrag()) {
            // A new drag replaces one that did not end. The offer id is kept for the check at the
            // drop.
            deskDrag_ = DeskDrag{m.id, m.direction, m.offerID};
        }
        return;
    case Kind::DragCancel:
        if (deskDrag_ && deskDrag_->id == m.id) {
            deskDrag_.reset();
        }
        return;
    case Kind::DragDrop:
        if (host_.supportsClipboardDrag()) {
            answerDrop(m.id, m.contents);
        }
        return;
    default:
        return;
    }
}

// The pasteboard as an offer; the same offer while the pasteboard is unchanged.
std::optional<ClipboardOffer> ClipboardExchange::currentDeskOffer() {
    if (!pasteboard_) {
        return std::nullopt;
    }
    const std::int64_t changeCount = pasteboard_->changeCount();
    if (!deskOffer_ || deskOffer_->changeCount != changeCount) {
        // Cleared before reading, so an unsupported pasteboard leaves no outdated offer behind.
        // The phone then receives an empty offer and removes its card.
        deskOffer_.reset();
        ClipboardContents contents = clipboard::contentsOf(pasteboard_->items());
        if (clipboard::isSupported(contents)) {
            if (auto preview = clipboard::makePreview(contents, clipboard::cardBitmap(contents))) {
                // The contents are kept beside the preview, so a later drop returns what the card
                // showed without reading the pasteboard again.
                deskOffer_ = DeskOffer{{QUuid::createUuid(), *preview}, std::move(contents), changeCount};
            }
        }
    }
    return deskOffer_ ? std::optional(deskOffer_->offer) : std::nullopt;
}

// A dropped card: the phone's contents are written here; for the desktop's own card the contents of the
// offer that was dragged go back, unless the pasteboard has changed since.
void ClipboardExchange::answerDrop(const QUuid& id, const std::optional<ClipboardContents>& contents) {
    // Taking the drag out means a drop is answered once; repeating it finds no drag and gets a
    // cancel.
    const std::optional<DeskDrag> drag = std::exchange(deskDrag_, std::nullopt);
    if (!drag || drag->id != id) {
        send(ClipboardMessage::dragCancel(id));
        return;
    }
    if (drag->direction == ClipboardDirection::ToMac) {
        // A drop without contents counts as not saved and gets a failed receipt.
        const bool saved = contents && writeReceivedClipboard(*contents);
        send(ClipboardMessage::dragReceipt(id, saved,
                                           saved ? std::optional(host_.toPeerTime(now() + kConfirmationLead))
                                                 : std::nullopt));
        finishClipboard(saved, std::nullopt);
        return;
    }
    // The count is read afresh here, because deskOffer_ is renewed only when the phone asks for an
    // offer.
    const bool offerCurrent = deskOffer_ && drag->offerID == deskOffer_->offer.id && pasteboard_ &&
                              pasteboard_->changeCount() == deskOffer_->changeCount;
    if (!offerCurrent) {
        send(ClipboardMessage::dragCancel(id));
        return;
    }
    // No notice is set on this side: the phone reports the outcome itself, and its drag receipt is
    // ignored by handleOnDesk().
    send(ClipboardMessage::dragContents(id, deskOffer_->contents));
}

} // namespace tavrin::link
