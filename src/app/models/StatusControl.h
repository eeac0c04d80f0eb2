#pragma once

#include "Tabs.h"
#include "app/StatusGlyph.h"
#include "link/protocol/LinkTypes.h"

#include <QString>
#include <optional>
#include <vector>

namespace tavrin::link {
class TavrinLink;
}

namespace tavrin::app {

// Whether the current tab shows the outgoing preview cards itself (the status chip then stays hidden).
bool showsTransferPreview(Section selection, bool hasPreviews);

// The status chip's text. `firstJobToPhone` is none for an empty queue; `waiting` is the queue's
// waiting phase. Only the first job counts.
QString transferStatusText(std::optional<bool> firstJobToPhone, bool waiting);
// The title of the alert of a send that failed.
QString transferFailureTitle(bool toPhone);

// What the connection badge's placement depends on.
struct StatusControlInputs {
    bool cubePresented = false;
    bool phonePairingOpen = false;
    bool phonePairingClosing = false;
    bool macTrialReturned = false; // the desktop try-out stands at its returned stage
    Section selection = Section::Photos;
    bool viewingPhoto = false;
    double photoChromeOpacity = 1.0;
};

struct StatusControlLook {
    bool closeAvailable = false;
    double opacity = 1.0;
    bool disabled = false;
    bool interactive = true; // takes touches and is visible to accessibility
    bool operator==(const StatusControlLook&) const = default;
};

StatusControlLook statusControlLook(const StatusControlInputs& inputs);

// One peer's state as the badge shows it.
struct BadgePeer {
    link::Status status = link::Status::Unpaired;
    bool paired = false; // holds a pairing key
    std::optional<QString> displayName;
    bool transferring = false;
    // What keeps the link from connecting that this side knows, in the user's words; none while connected.
    std::optional<QString> problem;
};

// What the badge shows of a link's peer.
BadgePeer badgePeerOf(const link::TavrinLink& link);

// "Mac: Ready", "iPhone: Searching…": the peer's name when paired and known, else `defaultName`.
QString statusTitle(const BadgePeer& peer, const QString& defaultName);

// Neither link connected and at least one paired, pairing or disconnected: the glyph orbits.
bool badgeSearching(link::Status mac, link::Status phone);

// The badge's glyph: its motion follows whether it searches (on appearing and on each change), and
// each frame is the still connection frame, or the orbit of the motion switched to searching.
class ConnectionGlyph {
public:
    // What the glyph of two statuses shows with its orbit, while they search, at `orbitPhase`.
    static glyph::Frame frameAt(link::Status mac, link::Status phone, double orbitPhase);

    // Call on appearing and whenever a status changes.
    void follow(link::Status mac, link::Status phone, double now, bool reduceMotion);
    // Where the orbit of the motion switched to searching stands at `now` (0 with reduce motion).
    double orbitPhase(double now, bool reduceMotion) const;
    glyph::Frame frame(link::Status mac, link::Status phone, double now, bool reduceMotion) const {
        return frameAt(mac, phone, orbitPhase(now, reduceMotion));
    }
    const glyph::Motion& motion() const { return motion_; }

private:
    glyph::Motion motion_;
};

enum class BadgeContent {
    GlyphOnly,     // the scene is not active
    CloseButton,   // pairing setup is open
    Menu,          // a peer is paired
    PairingButton, // nothing paired: shows the pairing cube
};

BadgeContent badgeContent(bool sceneActive, bool closeAvailable, const BadgePeer& mac, const BadgePeer& phone);

// The Mac's alert shows what it has to say (the link's issue, or why it cannot connect) while paired, not
// pairing and no setup is open.
bool showsMacIssueAlert(bool closeAvailable, const BadgePeer& mac, bool hasMessage);

struct BadgeMenuItem {
    enum class Kind { PeerMenu, PeerButton, Divider, SetUpNotifications, PixelTransferDemo };
    enum class Action { None, OpenPairing, OpenPhonePairing, ForgetMac, ForgetPhone, OpenNotifications, OpenDemo };
    Kind kind = Kind::Divider;
    QString title;
    QString image; // a system symbol or an image asset
    Action action = Action::None; // the item's own action, or the one destructive item of a peer menu
    QString actionTitle;          // a peer menu's destructive item
    QString detail;               // a paired peer's line: why it cannot connect, when this side knows
};

// The badge's menu in its fixed order.
std::vector<BadgeMenuItem> badgeMenu(const BadgePeer& mac, const BadgePeer& phone);

} // namespace tavrin::app
