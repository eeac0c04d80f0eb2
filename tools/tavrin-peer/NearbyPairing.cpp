/*
 * Turns typed commands into calls on the pairing controller and its state into printed lines. Each
 * command method asks the controller for one step and says so when it is refused, while the
 * controller's changed signal runs report(), which compares the current state with what was last
 * printed and says the differences. The link's status and pairing signals are passed on to the
 * controller. The remembered offer is shared: report() picks it, and decline() sends that one
 * back.
 */
#include "NearbyPairing.h"

#include <algorithm>

namespace tavrin::peer {
namespace {

// Numbers start at 1: phones A and B give "1 A, 2 B", or "A, B" without numbers. The name is
// filled in last, so a percent sign in it is not taken for a placeholder.
QString listLine(const std::vector<pairing::NearbyPhone>& phones, bool numbered) {
    QStringList names;
    for (std::size_t i = 0; i < phones.size(); ++i) {
        names.append(numbered ? QStringLiteral("%1 %2").arg(i + 1).arg(phones[i].name) : phones[i].name);
    }
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

} // namespace

// peerLink_ is declared before pairing_, so it is ready when the controller is given it and is
// destroyed after it. Keep that member order.
NearbyPairing::NearbyPairing(link::TavrinLink& link, link::LinkNetwork& network, Scheduler& scheduler,
                             const link::PhotoAccess& photos, QString displayName,
                             std::function<void(const QString&)> say)
    : peerLink_(link),
      pairing_({network, scheduler, peerLink_, photos, pairing::PhonePeerPairing::processDiscoveryId(),
                std::move(displayName)}),
      say_(std::move(say)) {
    connect(&pairing_, &pairing::PhonePeerPairing::changed, this, &NearbyPairing::report);
    // With this object as the context, both link connections end when it is destroyed, even if the
    // link lives on.
    connect(&link, &link::TavrinLink::statusChanged, this, [this] { pairing_.linkStatusChanged(); });
    connect(&link, &link::TavrinLink::pairingCompleted, this, [this] { pairing_.linkPairingCompleted(); });
}

void NearbyPairing::start() {
    pairing_.setDiscoveryActive(true, true);
    pairing_.preparePresentation();
    // Asking for discovery does not mean it runs, so the line goes by what discovering() answers
    // after both calls.
    say_(pairing_.discovering() ? QStringLiteral("looking for nearby phones")
                                : QStringLiteral("not looking for nearby phones: paired, or no photo library access"));
}

void NearbyPairing::park() {
    if (!pairing_.beginNearbyPairing(0.5, std::nullopt, 1.0)) {
        say_(QStringLiteral("cannot park the cube now (one is parked, a pairing is completing, discovery is off or the link is paired)"));
    } else {
        say_(QStringLiteral("cube parked"));
    }
}

void NearbyPairing::choose(const QString& number) {
    bool ok = false;
    // "2" becomes index 1. "0" becomes -1, and text that is no number leaves ok false, so both are
    // refused, as is a number past the end of the list.
    const int index = number.toInt(&ok) - 1;
    const auto& choices = pairing_.nearbyChoices();
    if (!ok || index < 0 || static_cast<std::size_t>(index) >= choices.size()) {
        say_(QStringLiteral("choose takes a number of the chooser line"));
        return;
    }
    if (!pairing_.chooseNearbyPhone(choices[static_cast<std::size_t>(index)])) {
        say_(QStringLiteral("that phone is gone"));
    }
}

void NearbyPairing::withdraw() {
    if (!pairing_.parking()) {
        say_(QStringLiteral("no cube is parked"));
        return;
    }
    // Success prints nothing here; whatever changes in the controller is left to report().
    pairing_.withdrawOffer(std::nullopt);
}

void NearbyPairing::decline() {
    const auto& offers = pairing_.offers();
    // The shown offer may have left the list since it was picked, so it is looked up again by key.
    // With no offer shown, the empty optional equals no key and the search finds nothing.
    const auto shown = std::find_if(offers.begin(), offers.end(),
                                    [&](const pairing::Offer& offer) { return offer.key() == shownOffer_; });
    if (shown == offers.end()) {
        say_(QStringLiteral("no cube is offered to this phone"));
        return;
    }
    if (!pairing_.decline(*shown)) {
        say_(QStringLiteral("cannot send that cube back now (a pairing is completing, or this phone offers its own)"));
        return;
    }
    // With nothing shown, the next report() picks the first offer still listed.
    shownOffer_.reset();
}

void NearbyPairing::accept() {
    if (pairing_.offers().empty()) {
        say_(QStringLiteral("no cube is offered to this phone"));
        return;
    }
    // A copy, so that the offer stays valid if one of the calls below changes the list.
    const auto offer = pairing_.offers().front();
    // A pull is begun just for an offer that supports it, and not a second time while one is under
    // way; other offers go straight on to be accepted.
    if (offer.record.supportsLivePull && !pairing_.pullingOffer() && !pairing_.beginIncomingPull(offer)) {
        say_(QStringLiteral("cannot pull that cube now"));
        return;
    }
    pairing_.trackIncomingPull(1.0);
    if (!pairing_.accept(offer, std::nullopt)) {
        say_(QStringLiteral("cannot take that cube now"));
        return;
    }
    say_(QStringLiteral("cube accepted"));
}

void NearbyPairing::report() {
    const QString nearby = listLine(pairing_.nearbyPhones(), false);
    if (nearby != nearbyLine_) {
        nearbyLine_ = nearby;
        say_(QStringLiteral("nearby phones: %1").arg(nearby));
    }
    // An empty chooser is stored as an empty string instead of "none". It then closes without a
    // line, and the same choices are printed again when it reopens.
    const QString choices = pairing_.nearbyChoices().empty() ? QString() : listLine(pairing_.nearbyChoices(), true);
    if (choices != choicesLine_) {
        choicesLine_ = choices;
        if (!choices.isEmpty()) {
            say_(QStringLiteral("chooser: %1").arg(choices));
        }
    }
    // The keys listed now replace the old set, so an offer that goes away and comes back is
    // announced again.
    std::set<QByteArray> listed;
    for (const auto& offer : pairing_.offers()) {
        listed.insert(offer.key());
        if (!offersShown_.contains(offer.key())) {
            say_(QStringLiteral("offer from %1").arg(offer.record.name));
        }
    }
    // Has to come before the test below, which asks whether the shown offer is still among the
    // current ones.
    offersShown_ = std::move(listed);
    // As the cube view does, show the first offer, so that its end is reported.
    if (!pairing_.offers().empty() && (!shownOffer_ || !offersShown_.contains(*shownOffer_))) {
        shownOffer_ = pairing_.offers().front().key();
        pairing_.setVisibleOffer(shownOffer_);
    }
    const bool offered = pairing_.outgoing().has_value();
    if (offered && !offeredShown_) {
        say_(QStringLiteral("cube offered to %1").arg(pairing_.outgoing()->target.name));
    }
    offeredShown_ = offered;
    // Compared by id, so a departure that stays is printed once, while a new one is printed even
    // for the same reason.
    if (const auto& departure = pairing_.departure(); departure && departure->id != departureShown_) {
        departureShown_ = departure->id;
        say_(QStringLiteral("cube departed: %1 (%2)")
                 .arg(pairing::reasonText(departure->reason),
                      departure->outgoing ? QStringLiteral("ours") : QStringLiteral("theirs")));
    }
    // Tests that a value is present, so a pull of 0 is printed as 0.00. Values are compared
    // unrounded: 0.501 followed by 0.502 prints 0.50 twice.
    if (pairing_.remotePull() && pairing_.remotePull() != remotePullShown_) {
        say_(QStringLiteral("cube pulled: %1").arg(*pairing_.remotePull(), 0, 'f', 2));
    }
    // Stored also when the pull has ended, so a later pull that starts at the same value is
    // printed.
    remotePullShown_ = pairing_.remotePull();
    if (pairing_.receivedCube() && !receivedShown_) {
        say_(QStringLiteral("cube pairing completed (%1, confirmed: %2)")
                 .arg(pairing_.receivedCube()->outgoing ? QStringLiteral("given") : QStringLiteral("taken"),
                      pairing_.receivedCube()->closeAt ? QStringLiteral("yes") : QStringLiteral("no")));
    }
    receivedShown_ = pairing_.receivedCube().has_value();
    // A cleared issue is remembered without a line, so the same issue is printed when it returns.
    if (pairing_.issue() != issueShown_) {
        issueShown_ = pairing_.issue();
        if (issueShown_) {
            say_(QStringLiteral("pairing issue: %1").arg(*issueShown_));
        }
    }
}

} // namespace tavrin::peer
