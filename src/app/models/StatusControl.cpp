/*
 * Derives what the badge, its menu, the status chip and the alerts show from plain values, without
 * changing the links. badgePeerOf takes a snapshot of one link, and the title, content and menu
 * functions read only such snapshots. statusControlLook works out whether setup can be closed, a
 * condition that badgeContent and showsMacIssueAlert take as an argument. Only ConnectionGlyph
 * keeps state: the motion that follow updates and orbitPhase reads.
 */
#include "StatusControl.h"

#include "link/core/TavrinLink.h"

namespace tavrin::app {

bool showsTransferPreview(Section selection, bool hasPreviews) {
    return (selection == Section::Photos || selection == Section::Files) && hasPreviews;
}

QString transferFailureTitle(bool toPhone) {
    return toPhone ? QStringLiteral("Couldn’t send to iPhone") : QStringLiteral("Couldn’t send to Mac");
}

QString transferStatusText(std::optional<bool> firstJobToPhone, bool waiting) {
    // An empty queue reads like a job to the Mac, so the text alone does not tell whether anything
    // is being sent.
    if (firstJobToPhone.value_or(false)) {
        return waiting ? QStringLiteral("Waiting for iPhone") : QStringLiteral("Sending to iPhone");
    }
    return waiting ? QStringLiteral("Waiting for Mac") : QStringLiteral("Sending to Mac");
}

StatusControlLook statusControlLook(const StatusControlInputs& in) {
    const bool setupOpen = in.cubePresented || in.phonePairingOpen;
    StatusControlLook look;
    // Open setup does not always mean a close button. With the cube presented and the desktop
    // try-out returned, this is false, so the badge gets opacity 0 and takes no touches.
    look.closeAvailable = setupOpen && !in.phonePairingClosing && !in.macTrialReturned;
    if (setupOpen) {
        look.opacity = look.closeAvailable ? 1.0 : 0.0;
        look.interactive = look.closeAvailable;
    } else {
        look.opacity = in.selection == Section::Photos ? in.photoChromeOpacity : 1.0;
        // Touches depend on the open photo, not on the opacity: over a viewed photo the badge is
        // not interactive even at opacity 1.0. On the other tabs neither value matters.
        look.interactive = !(in.selection == Section::Photos && in.viewingPhoto);
    }
    look.disabled = in.phonePairingClosing;
    return look;
}

BadgePeer badgePeerOf(const link::TavrinLink& link) {
    // The problem field is not filled here and stays none. Pairing is read from the key, not from
    // the status.
    return {link.status(), link.pairedKey().has_value(), link.peerDisplayName(), link.isTransferring()};
}

QString statusTitle(const BadgePeer& peer, const QString& defaultName) {
    // A name known for an unpaired peer is ignored in favour of the default.
    const QString name = peer.paired && peer.displayName ? *peer.displayName : defaultName;
    switch (peer.status) {
    case link::Status::Unpaired:
        return name + QStringLiteral(": Not paired");
    case link::Status::Pairing:
        return name + QStringLiteral(": Connecting…");
    case link::Status::Disconnected:
        return name + QStringLiteral(": Searching…");
    case link::Status::Connected:
        break;
    }
    return name + (peer.transferring ? QStringLiteral(": Transferring…") : QStringLiteral(": Ready"));
}

bool badgeSearching(link::Status mac, link::Status phone) {
    const bool anyConnected = mac == link::Status::Connected || phone == link::Status::Connected;
    // Pairing counts here as well as Disconnected. Disconnected with Unpaired searches;
    // Disconnected with Connected does not, because one live link is enough to stop the orbit.
    const bool anyPaired = mac != link::Status::Unpaired || phone != link::Status::Unpaired;
    return !anyConnected && anyPaired;
}

void ConnectionGlyph::follow(link::Status mac, link::Status phone, double now, bool reduceMotion) {
    motion_.update(badgeSearching(mac, phone) ? glyph::Mode::Searching : glyph::Mode::Idle, now, reduceMotion);
}

glyph::Frame ConnectionGlyph::frameAt(link::Status mac, link::Status phone, double orbitPhase) {
    // Outside a search the orbit phase is ignored and the two halves of the answer come from the
    // statuses alone.
    if (!badgeSearching(mac, phone)) {
        return glyph::Frame::connections(mac == link::Status::Connected, phone == link::Status::Connected);
    }
    return glyph::Frame::orbit(orbitPhase);
}

double ConnectionGlyph::orbitPhase(double now, bool reduceMotion) const {
    // Works on a copy, so asking for a frame leaves the stored motion as follow last set it.
    glyph::Motion searching = motion_;
    searching.update(glyph::Mode::Searching, now, reduceMotion);
    return searching.frame(now, reduceMotion).phase;
}

BadgeContent badgeContent(bool sceneActive, bool closeAvailable, const BadgePeer& mac, const BadgePeer& phone) {
    // The order of the tests is the priority: an inactive scene hides even the close button, and
    // open setup hides the menu of a paired peer.
    if (!sceneActive) {
        return BadgeContent::GlyphOnly;
    }
    if (closeAvailable) {
        return BadgeContent::CloseButton;
    }
    return mac.paired || phone.paired ? BadgeContent::Menu : BadgeContent::PairingButton;
}

bool showsMacIssueAlert(bool closeAvailable, const BadgePeer& mac, bool hasMessage) {
    return !closeAvailable && mac.paired && mac.status != link::Status::Pairing && hasMessage;
}

std::vector<BadgeMenuItem> badgeMenu(const BadgePeer& mac, const BadgePeer& phone) {
    using Kind = BadgeMenuItem::Kind;
    using Action = BadgeMenuItem::Action;
    const auto peerLine = [](const BadgePeer& peer, const QString& name, const QString& symbol, Action open,
                             Action forget, const QString& forgetTitle) {
        // Chosen by the pairing key, so a paired peer that is out of reach can still be forgotten.
        // An unpaired line drops its own symbol for the cube glyph and opens pairing instead.
        if (peer.paired) {
            return BadgeMenuItem{Kind::PeerMenu, statusTitle(peer, name), symbol, forget, forgetTitle,
                                 peer.problem.value_or(QString())};
        }
        return BadgeMenuItem{Kind::PeerButton, statusTitle(peer, name), QStringLiteral("TavrinCubeMenuGlyph"), open,
                             {}};
    };
    std::vector<BadgeMenuItem> items{
        peerLine(mac, QStringLiteral("Mac"), QStringLiteral("desktopcomputer"), Action::OpenPairing,
                 Action::ForgetMac, QStringLiteral("Forget Mac")),
        peerLine(phone, QStringLiteral("iPhone"), QStringLiteral("iphone"), Action::OpenPhonePairing,
                 Action::ForgetPhone, QStringLiteral("Forget iPhone")),
    };
    // Only the Mac's pairing adds this entry. The menu has six items with a paired Mac and four
    // without, whatever the phone's state.
    if (mac.paired) {
        items.push_back({Kind::Divider, {}, {}, Action::None, {}});
        items.push_back({Kind::SetUpNotifications, QStringLiteral("Set Up Notifications"),
                         QStringLiteral("TavrinNotificationMenuGlyph"), Action::OpenNotifications, {}});
    }
    items.push_back({Kind::Divider, {}, {}, Action::None, {}});
    items.push_back({Kind::PixelTransferDemo, QStringLiteral("Caldrune Lab"), QStringLiteral("CaldruneScienceGlyph"),
                     Action::OpenDemo, {}});
    return items;
}

} // namespace tavrin::app
