/*
 * Converts clipboard messages between their in-memory form and JSON, and builds each kind through
 * a factory that fills in the fields that kind uses. On the way out, the case name comes from
 * kCases and encodePayload writes the matching fields; on the way in, decodeMessage finds the
 * case's index in the same table, reads those fields and calls the same factories. Both directions
 * depend on positions in the name tables, so tables and enumerations must change together. A new
 * kind needs a kCases entry, a branch in both switches and a factory.
 */
#include "link/clipboard/ClipboardMessage.h"

#include "link/presence/PoseCoding.h"
#include "platform/coding/EnumCase.h"
#include "platform/coding/Json.h"
#include "platform/coding/ObjectWriter.h"

#include <array>

namespace tavrin::link {
namespace {

using namespace tavrin::coding;
using Kind = ClipboardMessage::Kind;

// In the order of ClipboardMessage::Kind.
constexpr std::array<QStringView, 13> kCases{
    u"request",  u"shortcutCopy", u"shortcutContents", u"contents",   u"receipt",
    u"offerRequest", u"offer",    u"dragBegin",        u"dragMove",   u"dragCancel",
    u"dragDrop", u"dragContents", u"dragReceipt"};

// Must follow the order of ClipboardPreview::Kind: rawValue indexes this table by enumerator and
// fromRaw casts the index back. Swapping two entries would still compile, yet change what a kind
// means on the wire.
constexpr std::array<QStringView, 4> kKinds{u"text", u"link", u"image", u"document"};
// The same positional rule ties this table to ClipboardDirection.
constexpr std::array<QStringView, 2> kDirections{u"toMac", u"toPhone"};

// Finds a raw name by exact, case-sensitive comparison and turns its position into the enumerator
// of that value. With kKinds, "image" matches at index 2 and gives the Kind whose value is 2,
// while "Image" gives nothing. This works only while the enumerators count up from zero without
// gaps.
template <class Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<QStringView, N>& names, QStringView raw) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == raw) {
            return static_cast<Enum>(i);
        }
    }
    return std::nullopt;
}

// A string-valued enumeration read through its raw values.
template <class Enum, std::size_t N> auto rawDecoder(const std::array<QStringView, N>& names) {
    // The table is captured by reference, so it must outlive the returned decoder. The tables
    // passed here are namespace constants, which do.
    return [&names](const Value& value, const CodingPath& path) -> Result<Enum> {
        auto raw = decodeString(value, path);
        if (!raw) {
            return raw.error();
        }
        if (const auto decoded = fromRaw<Enum>(names, raw.value())) {
            return *decoded;
        }
        // A well-formed string that is not in the table fails instead of falling back to a
        // default: "video" read against kKinds ends here.
        return DecodingError::dataCorrupted(
            path, QStringLiteral("Cannot initialize from invalid String value %1").arg(raw.value()));
    };
}

// Each item becomes one object keyed by type, and the items keep their order. Empty contents give
// an empty array, which is not the same as absent contents; encodedIf handles those.
Array encodeContents(const ClipboardContents& contents) {
    Array items;
    for (const ClipboardItem& item : contents) {
        ObjectWriter writer;
        for (const auto& [type, data] : item) {
            writer.put(type, data);
        }
        items.emplace_back(writer.take());
    }
    return items;
}

// Any member name is accepted as a type, and an empty object gives an empty item. The first member
// whose data can't be decoded rejects the whole item, so no partly filled item is returned.
Result<ClipboardItem> decodeItem(const Value& value, const CodingPath& path) {
    const Object* object = value.object();
    if (!object) {
        return DecodingError::wrongType(path, u"Object", value);
    }
    ClipboardItem item;
    for (const auto& member : object->members()) {
        // The member's key is added to the path so that an error points at the type that failed.
        auto data = decodeData(member.value, path.appending(member.key));
        if (!data) {
            return data.error();
        }
        item.emplace(member.key, std::move(data).value());
    }
    return item;
}

const auto decodeContents = arrayOf(decodeItem);

Object encodePreview(const ClipboardPreview& preview) {
    return ObjectWriter()
        .put(u"kind", rawValue(preview.kind))
        .put(u"text", preview.text)
        .put(u"image", preview.image)
        .take();
}

// Only the kind is required; a preview may arrive without text, image or both. The size limits are
// not applied here but in isValid, which is a separate call.
Result<ClipboardPreview> decodePreview(const Value& value, const CodingPath& path) {
    return decodeObject(value, path, [](ObjectReader& reader) {
        ClipboardPreview preview;
        preview.kind = reader.required(u"kind", rawDecoder<ClipboardPreview::Kind>(kKinds));
        preview.text = reader.optional<QString>(u"text");
        preview.image = reader.optional<QByteArray>(u"image");
        return preview;
    });
}

Object encodeOffer(const ClipboardOffer& offer) {
    return ObjectWriter().put(u"id", offer.id).put(u"preview", encodePreview(offer.preview)).take();
}

Result<ClipboardOffer> decodeOffer(const Value& value, const CodingPath& path) {
    return decodeObject(value, path, [](ObjectReader& reader) {
        ClipboardOffer offer;
        offer.id = reader.required<QUuid>(u"id");
        offer.preview = reader.required(u"preview", decodePreview);
        return offer;
    });
}

// Keeps absence apart from an empty value: nullopt stays nullopt and the encoder is not called,
// while a present but empty value is still encoded.
template <class T, class Encode> std::optional<Value> encodedIf(const std::optional<T>& value, Encode encode) {
    if (!value) {
        return std::nullopt;
    }
    return Value(encode(*value));
}

// The keys are the wire format and must match those read in decodeMessage. Positional fields are
// "_0", "_1" and so on, others go by name, and DragBegin mixes the two.
Object encodePayload(const ClipboardMessage& m) {
    ObjectWriter payload;
    switch (m.kind) {
    case Kind::Request:
    case Kind::ShortcutCopy:
    case Kind::DragCancel:
        payload.put(u"_0", m.id);
        break;
    case Kind::ShortcutContents:
    case Kind::Contents:
    case Kind::DragDrop:
    case Kind::DragContents:
        // These four kinds share one layout but not one rule: the decoder accepts missing contents
        // for ShortcutContents and DragDrop, and requires them for Contents and DragContents. The
        // factories of the latter two take contents that are not optional, so they are set by the
        // time they get here.
        payload.put(u"_0", m.id).put(u"_1", encodedIf(m.contents, encodeContents));
        break;
    case Kind::Receipt:
        payload.put(u"_0", m.id).put(u"_1", m.saved);
        break;
    case Kind::OfferRequest:
        payload.put(u"knownID", m.knownID).put(u"presentationVersion", m.presentationVersion);
        break;
    case Kind::Offer:
        payload.put(u"_0", encodedIf(m.offer, encodeOffer));
        break;
    case Kind::DragBegin:
        payload.put(u"_0", m.id)
            .put(u"_1", rawValue(m.direction))
            .put(u"_2", encodedIf(m.preview, encodePreview))
            .put(u"offerID", m.offerID);
        break;
    case Kind::DragMove:
        payload.put(u"_0", m.id).put(u"_1", m.pull).put(u"_2", encodePose(m.pose));
        break;
    case Kind::DragReceipt:
        payload.put(u"_0", m.id).put(u"_1", m.saved).put(u"confirmedAt", m.confirmedAt);
        break;
    }
    return payload.take();
}

Result<ClipboardMessage> decodeMessage(const Value& value, const CodingPath& path) {
    auto decoded = decodeCase(value, path, kCases);
    if (!decoded) {
        return decoded.error();
    }
    // A reference into the decoded case, which therefore has to stay alive until the switch
    // returns.
    ObjectReader& p = decoded.value().payload;
    // The index is a position in kCases, so this cast is right only while that table follows the
    // order of Kind.
    switch (static_cast<Kind>(decoded.value().index)) {
    case Kind::Request:
        return p.finish(ClipboardMessage::request(p.required<QUuid>(u"_0")));
    case Kind::ShortcutCopy:
        return p.finish(ClipboardMessage::shortcutCopy(p.required<QUuid>(u"_0")));
    case Kind::ShortcutContents: {
        // Fields are read into locals first because C++ leaves the evaluation order of function
        // arguments open; this way they are read in wire order. The reads are not checked one by
        // one: finish takes the built message last and produces the result.
        const auto id = p.required<QUuid>(u"_0");
        auto contents = p.optional(u"_1", decodeContents);
        return p.finish(ClipboardMessage::shortcutContents(id, std::move(contents)));
    }
    case Kind::Contents: {
        const auto id = p.required<QUuid>(u"_0");
        auto contents = p.required(u"_1", decodeContents);
        return p.finish(ClipboardMessage::contentsOf(id, std::move(contents)));
    }
    case Kind::Receipt: {
        const auto id = p.required<QUuid>(u"_0");
        const auto saved = p.required<bool>(u"_1");
        return p.finish(ClipboardMessage::receipt(id, saved));
    }
    case Kind::OfferRequest: {
        // Both fields are optional, so a request that names no known offer and no version still
        // decodes.
        const auto knownID = p.optional<QUuid>(u"knownID");
        const auto version = p.optional<int>(u"presentationVersion");
        return p.finish(ClipboardMessage::offerRequest(knownID, version));
    }
    case Kind::Offer:
        // An offer message without an offer is valid and decodes to an empty optional.
        return p.finish(ClipboardMessage::offerOf(p.optional(u"_0", decodeOffer)));
    case Kind::DragBegin: {
        const auto id = p.required<QUuid>(u"_0");
        const auto direction = p.required(u"_1", rawDecoder<ClipboardDirection>(kDirections));
        // Preview and offer id are independently optional, and neither is checked against the
        // direction here.
        auto preview = p.optional(u"_2", decodePreview);
        const auto offerID = p.optional<QUuid>(u"offerID");
        return p.finish(ClipboardMessage::dragBegin(id, direction, std::move(preview), offerID));
    }
    case Kind::DragMove: {
        const auto id = p.required<QUuid>(u"_0");
        const auto pull = p.required<double>(u"_1");
        const auto pose = p.required(u"_2", decodePose);
        return p.finish(ClipboardMessage::dragMove(id, pull, pose));
    }
    case Kind::DragCancel:
        return p.finish(ClipboardMessage::dragCancel(p.required<QUuid>(u"_0")));
    case Kind::DragDrop: {
        const auto id = p.required<QUuid>(u"_0");
        auto contents = p.optional(u"_1", decodeContents);
        return p.finish(ClipboardMessage::dragDrop(id, std::move(contents)));
    }
    case Kind::DragContents: {
        const auto id = p.required<QUuid>(u"_0");
        auto contents = p.required(u"_1", decodeContents);
        return p.finish(ClipboardMessage::dragContents(id, std::move(contents)));
    }
    case Kind::DragReceipt: {
        const auto id = p.required<QUuid>(u"_0");
        const auto saved = p.required<bool>(u"_1");
        const auto confirmedAt = p.optional<double>(u"confirmedAt");
        return p.finish(ClipboardMessage::dragReceipt(id, saved, confirmedAt));
    }
    }
    // Every listed kind returns inside the switch, so this is reached only with an index that
    // matches none of them.
    return DecodingError::dataCorrupted(path, QStringLiteral("Unknown case."));
}

// The remaining fields keep their defaults. That does no harm on the wire, since encodePayload
// writes only the fields belonging to the kind.
ClipboardMessage withID(Kind kind, const QUuid& id) {
    ClipboardMessage message;
    message.kind = kind;
    message.id = id;
    return message;
}

} // namespace

bool ClipboardPreview::isValid() const {
    // The limit counts UTF-8 bytes, not QString's UTF-16 units: a euro sign has size 1 but counts
    // as 3. Exactly kMaxTextBytes still passes, and so does a preview without text.
    if (text && text->toUtf8().size() > kMaxTextBytes) {
        return false;
    }
    return !image || image->size() <= kMaxImageBytes;
}

// The enumerator is used as an index without a range check, so it must be one of the named kinds.
QString rawValue(ClipboardPreview::Kind kind) {
    return kKinds[static_cast<std::size_t>(kind)].toString();
}

std::optional<ClipboardPreview::Kind> clipboardKindFromRaw(QStringView raw) {
    return fromRaw<ClipboardPreview::Kind>(kKinds, raw);
}

QString rawValue(ClipboardDirection direction) {
    return kDirections[static_cast<std::size_t>(direction)].toString();
}

std::optional<ClipboardDirection> clipboardDirectionFromRaw(QStringView raw) {
    return fromRaw<ClipboardDirection>(kDirections, raw);
}

ClipboardMessage ClipboardMessage::request(const QUuid& id) {
    return withID(Kind::Request, id);
}

ClipboardMessage ClipboardMessage::shortcutCopy(const QUuid& id) {
    return withID(Kind::ShortcutCopy, id);
}

ClipboardMessage ClipboardMessage::shortcutContents(const QUuid& id, std::optional<ClipboardContents> contents) {
    auto message = withID(Kind::ShortcutContents, id);
    message.contents = std::move(contents);
    return message;
}

ClipboardMessage ClipboardMessage::contentsOf(const QUuid& id, ClipboardContents contents) {
    auto message = withID(Kind::Contents, id);
    message.contents = std::move(contents);
    return message;
}

ClipboardMessage ClipboardMessage::receipt(const QUuid& id, bool saved) {
    auto message = withID(Kind::Receipt, id);
    message.saved = saved;
    return message;
}

// Carries no message id, so withID is not used; the id field stays at its default and is not
// encoded.
ClipboardMessage ClipboardMessage::offerRequest(std::optional<QUuid> knownID,
                                                std::optional<int> presentationVersion) {
    ClipboardMessage message;
    message.kind = Kind::OfferRequest;
    message.knownID = knownID;
    message.presentationVersion = presentationVersion;
    return message;
}

// The id travels inside the offer itself, which is why the message has none of its own.
ClipboardMessage ClipboardMessage::offerOf(std::optional<ClipboardOffer> offer) {
    ClipboardMessage message;
    message.kind = Kind::Offer;
    message.offer = std::move(offer);
    return message;
}

ClipboardMessage ClipboardMessage::dragBegin(const QUuid& id, ClipboardDirection direction,
                                             std::optional<ClipboardPreview> preview,
                                             std::optional<QUuid> offerID) {
    auto message = withID(Kind::DragBegin, id);
    message.direction = direction;
    message.preview = std::move(preview);
    message.offerID = offerID;
    return message;
}

// The pull is passed on as given; neither this factory nor the decoder limits its range.
ClipboardMessage ClipboardMessage::dragMove(const QUuid& id, double pull, const TavrinFilePreview::Pose& pose) {
    auto message = withID(Kind::DragMove, id);
    message.pull = pull;
    message.pose = pose;
    return message;
}

ClipboardMessage ClipboardMessage::dragCancel(const QUuid& id) {
    return withID(Kind::DragCancel, id);
}

ClipboardMessage ClipboardMessage::dragDrop(const QUuid& id, std::optional<ClipboardContents> contents) {
    auto message = withID(Kind::DragDrop, id);
    message.contents = std::move(contents);
    return message;
}

ClipboardMessage ClipboardMessage::dragContents(const QUuid& id, ClipboardContents contents) {
    auto message = withID(Kind::DragContents, id);
    message.contents = std::move(contents);
    return message;
}

// No clock conversion happens here or in the decoder, so confirmedAt must already be in wire time
// when passed in, and a receiver has to convert it to its own clock.
ClipboardMessage ClipboardMessage::dragReceipt(const QUuid& id, bool saved, std::optional<double> confirmedAt) {
    auto message = withID(Kind::DragReceipt, id);
    message.saved = saved;
    message.confirmedAt = confirmedAt;
    return message;
}

// Gives nothing when the JSON can't be produced. The error's details are dropped, unlike in
// decoding, where the caller gets them in the Result.
std::optional<QByteArray> encodeClipboardMessage(const ClipboardMessage& message) {
    const auto name = kCases[static_cast<std::size_t>(message.kind)];
    return toJson(Value(encodeCase(name, encodePayload(message)))).valueOrNothing();
}

Result<ClipboardMessage> decodeClipboardMessage(const QByteArray& json) {
    return decodeJson(json, decodeMessage);
}

} // namespace tavrin::link
