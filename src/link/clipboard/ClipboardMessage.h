#pragma once

#include "link/presence/TavrinFilePreview.h"
#include "platform/coding/Result.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <map>
#include <optional>
#include <vector>

namespace tavrin::link {

// One pasteboard item as it crosses the link: type identifier to the bytes of that representation.
using ClipboardItem = std::map<QString, QByteArray>;
// Clipboard contents: a list of items.
using ClipboardContents = std::vector<ClipboardItem>;

// The small picture of clipboard contents shown on a card.
struct ClipboardPreview {
    enum class Kind { Text, Link, Image, Document };

    // A received preview larger than these is not shown.
    static constexpr qsizetype kMaxTextBytes = 512;     // UTF-8
    static constexpr qsizetype kMaxImageBytes = 0xC0000; // 768 KiB

    Kind kind = Kind::Text;
    std::optional<QString> text;
    std::optional<QByteArray> image;

    bool isValid() const;
    bool isMedia() const { return kind == Kind::Image || kind == Kind::Document; }

    bool operator==(const ClipboardPreview&) const = default;
};

QString rawValue(ClipboardPreview::Kind kind);
std::optional<ClipboardPreview::Kind> clipboardKindFromRaw(QStringView raw);

// The desktop's clipboard offered to the phone as a card.
struct ClipboardOffer {
    QUuid id;
    ClipboardPreview preview;

    bool operator==(const ClipboardOffer&) const = default;
};

enum class ClipboardDirection { ToMac, ToPhone };

QString rawValue(ClipboardDirection direction);
std::optional<ClipboardDirection> clipboardDirectionFromRaw(QStringView raw);

// A clipboard card drag. Times are local media-clock seconds.
struct ClipboardDrag {
    QUuid id;
    ClipboardDirection direction = ClipboardDirection::ToMac;
    ClipboardPreview preview;
    std::optional<QUuid> offerID; // the desktop's offer being dragged (toward the phone)
    double beganAt = 0;
    TavrinFilePreview::Pose pose;
    double pull = 0;
    std::optional<double> releasedAt;
    std::optional<double> confirmationAt;

    // Numbers by value, so a drag holding NaN never equals anything.
    bool operator==(const ClipboardDrag&) const = default;
};

// The messages of the clipboard exchange, one per frame of type 6. Each is an object with one key, the
// case name, holding the payload: positional values under "_0", "_1", "_2", labelled ones under their
// label, absent optionals left out.
struct ClipboardMessage {
    // In the order of their coding keys.
    enum class Kind {
        Request,          // _0 id
        ShortcutCopy,     // _0 id
        ShortcutContents, // _0 id, _1 contents?
        Contents,         // _0 id, _1 contents
        Receipt,          // _0 id, _1 saved
        OfferRequest,     // knownID?, presentationVersion?
        Offer,            // _0 offer?
        DragBegin,        // _0 id, _1 direction, _2 preview?, offerID?
        DragMove,         // _0 id, _1 pull, _2 pose
        DragCancel,       // _0 id
        DragDrop,         // _0 id, _1 contents?
        DragContents,     // _0 id, _1 contents
        DragReceipt,      // _0 id, _1 saved, confirmedAt?
    };

    Kind kind = Kind::Request;
    QUuid id; // the request or drag; every case but OfferRequest and Offer
    std::optional<ClipboardContents> contents;
    bool saved = false;
    std::optional<QUuid> knownID;
    std::optional<int> presentationVersion;
    std::optional<ClipboardOffer> offer;
    ClipboardDirection direction = ClipboardDirection::ToMac;
    std::optional<ClipboardPreview> preview;
    std::optional<QUuid> offerID;
    double pull = 0;
    TavrinFilePreview::Pose pose;
    std::optional<double> confirmedAt; // on the clock of the side that answers clock probes

    static ClipboardMessage request(const QUuid& id);
    static ClipboardMessage shortcutCopy(const QUuid& id);
    static ClipboardMessage shortcutContents(const QUuid& id, std::optional<ClipboardContents> contents);
    static ClipboardMessage contentsOf(const QUuid& id, ClipboardContents contents);
    static ClipboardMessage receipt(const QUuid& id, bool saved);
    static ClipboardMessage offerRequest(std::optional<QUuid> knownID, std::optional<int> presentationVersion);
    static ClipboardMessage offerOf(std::optional<ClipboardOffer> offer);
    static ClipboardMessage dragBegin(const QUuid& id, ClipboardDirection direction,
                                      std::optional<ClipboardPreview> preview, std::optional<QUuid> offerID);
    static ClipboardMessage dragMove(const QUuid& id, double pull, const TavrinFilePreview::Pose& pose);
    static ClipboardMessage dragCancel(const QUuid& id);
    static ClipboardMessage dragDrop(const QUuid& id, std::optional<ClipboardContents> contents);
    static ClipboardMessage dragContents(const QUuid& id, ClipboardContents contents);
    static ClipboardMessage dragReceipt(const QUuid& id, bool saved, std::optional<double> confirmedAt);

    bool operator==(const ClipboardMessage&) const = default;
};

// Nothing when the message holds a number that is not finite. No length limit here: the frame's is the
// sender's to check.
std::optional<QByteArray> encodeClipboardMessage(const ClipboardMessage& message);
coding::Result<ClipboardMessage> decodeClipboardMessage(const QByteArray& json);

} // namespace tavrin::link
