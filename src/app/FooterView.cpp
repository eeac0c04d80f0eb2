/*
 * Joins the tabs, the notices, the notification setup and the outgoing transfer into one view for
 * QML. Apart from the pairing flag it holds no state: the getters work out their answer from those
 * sources when asked, and a change in a source is passed on as the one changed signal, after which
 * QML reads the properties again. The user's actions go the other way, straight to the transfer or
 * the setup.
 */
#include "FooterView.h"

#include "ChangeChain.h"
#include "models/FileNotices.h"
#include "models/NotificationSetup.h"
#include "models/StatusControl.h"
#include "outgoing/PhoneOutgoingTransfer.h"

namespace tavrin::app {

using outgoing::PhoneOutgoingTransfer;

FooterView::FooterView(Tabs& tabs, FileNotices& notices, NotificationSetup& notificationSetup,
                       PhoneOutgoingTransfer& outgoing, QObject* parent)
    : QObject(parent), tabs_(tabs), notices_(notices), notificationSetup_(notificationSetup), outgoing_(&outgoing) {
    for (auto* onChanged : {&tabs_.onChanged, &notices_.onChanged, &notificationSetup_.onChanged}) {
        followChanges(*onChanged, this, [this] { Q_EMIT changed(); });
    }
    connect(outgoing_, &PhoneOutgoingTransfer::phaseChanged, this, &FooterView::changed);
    // The chip names the first job's peer, which changes without the phase when the next job waits too.
    connect(outgoing_, &PhoneOutgoingTransfer::jobsChanged, this, &FooterView::changed);
    // Whether there are previews decides if the chip hides, so chipShown can change while the
    // phase stays the same.
    connect(outgoing_, &PhoneOutgoingTransfer::previewsChanged, this, &FooterView::changed);
    connect(outgoing_, &PhoneOutgoingTransfer::failureChanged, this, &FooterView::changed);
}

void FooterView::setPairingShown(bool shown) {
    if (shown != pairingShown_) {
        pairingShown_ = shown;
        Q_EMIT changed();
    }
}

void FooterView::cancelSend() {
    // A QPointer reads null once the transfer is destroyed, so a late call from QML does nothing.
    if (outgoing_) {
        outgoing_->cancel(std::nullopt);
    }
}

void FooterView::dismissFailure() {
    if (outgoing_) {
        outgoing_->dismissFailure();
    }
}

void FooterView::dismissSetupMessage() {
    notificationSetup_.dismissMessage();
}

bool FooterView::viewerOpen() const {
    // A photo left open in the viewer counts only while the Photos tab is selected; on other tabs
    // notices and toasts show.
    return tabs_.selection() == Section::Photos && tabs_.viewingPhoto();
}

bool FooterView::chipShown() const {
    return outgoing_ && outgoing_->phase() != PhoneOutgoingTransfer::Phase::Idle &&
           !showsTransferPreview(tabs_.selection(), !outgoing_->previews().empty());
}

QString FooterView::chipText() const {
    if (!outgoing_) {
        return {};
    }
    const auto& jobs = outgoing_->jobs();
    // With no jobs there is no direction to name, so the text is asked for with nullopt.
    return transferStatusText(jobs.empty() ? std::nullopt : std::optional<bool>(jobs.front().toPhone),
                              outgoing_->phase() == PhoneOutgoingTransfer::Phase::Waiting);
}

bool FooterView::toastShown() const {
    return notificationSetup_.toast().has_value() && !viewerOpen() && !pairingShown_;
}

bool FooterView::noticeShown() const {
    // Gives way to a toast that really shows, not to one merely set: with both set and a pairing
    // view up, toastShown() is false and the notice appears.
    return notices_.notice().has_value() && !viewerOpen() && !toastShown();
}

QString FooterView::noticeText() const {
    return notices_.notice() ? notices_.notice()->text : QString();
}

QString FooterView::noticeSymbol() const {
    return notices_.notice() ? notices_.notice()->symbol : QString();
}

QString FooterView::failureTitle() const {
    return outgoing_ && outgoing_->failure() ? transferFailureTitle(outgoing_->failure()->toPhone) : QString();
}

QString FooterView::failureMessage() const {
    return outgoing_ && outgoing_->failure() ? outgoing_->failure()->message : QString();
}

QString FooterView::setupMessage() const {
    return notificationSetup_.message().value_or(QString());
}

} // namespace tavrin::app
