/*
 * Converts drag preview and clock probe messages to and from JSON, and applies the limits that
 * bound them. When encoding, the kind selects both the case name and the payload fields, and the
 * finished document is measured. When decoding, the size is checked before parsing, then the case
 * name selects which fields are read and which factory builds the message. Picture sizes, item
 * counts and name lengths are not checked on decoding; the two accepts functions are separate
 * calls for that.
 */
#include "link/presence/PreviewMessage.h"

#include "link/presence/PoseCoding.h"
#include "link/protocol/TextClusters.h"
#include "platform/coding/EnumCase.h"
#include "platform/coding/Json.h"
#include "platform/coding/ObjectWriter.h"

#include <algorithm>
#include <array>

namespace tavrin::link {
namespace {

using namespace tavrin::coding;
using Pose = TavrinFilePreview::Pose;
using Item = TavrinFilePreview::Item;

// In the order of PreviewMessage::Kind.
constexpr std::array<QStringView, 7> kCases{u"pose",  u"image",        u"items",     u"itemImage",
                                            u"clear", u"clockRequest", u"clockReply"};

Object encodeItem(const Item& item) {
    return ObjectWriter()
        .put(u"id", item.id)
        .put(u"name", item.name)
        .put(u"isPhoto", item.isPhoto)
        .put(u"image", item.image)
        .take();
}

// The picture is the one key that may be absent, as it is in lists prepared by
// previewItemsForSending.
Result<Item> decodeItem(const Value& value, const CodingPath& path) {
    return decodeObject(value, path, [](ObjectReader& reader) {
        Item item;
        item.id = reader.required<QUuid>(u"id");
        item.name = reader.required<QString>(u"name");
        item.isPhoto = reader.required<bool>(u"isPhoto");
        item.image = reader.optional<QByteArray>(u"image");
        return item;
    });
}

// Writes just the fields that belong to the kind; whatever else is set in the message is lost. The
// keys must stay in step with decodeMessage, where "_0", "_1" and "_2" change meaning from case to
// case.
Object encodePayload(const PreviewMessage& message) {
    using Kind = PreviewMessage::Kind;
    ObjectWriter payload;
    switch (message.kind) {
    case Kind::Pose:
        payload.put(u"_0", message.previewID)
            .put(u"_1", encodePose(message.pose))
            .put(u"releasedAt", message.releasedAt)
            .put(u"sentAt", message.sentAt);
        break;
    case Kind::Image:
        payload.put(u"_0", message.previewID).put(u"_1", message.image);
        break;
    case Kind::Items: {
        Array items;
        for (const Item& item : message.items) {
            items.emplace_back(encodeItem(item));
        }
        payload.put(u"_0", message.previewID)
            .put(u"_1", std::move(items))
            .put(u"photosOnly", message.photosOnly);
        break;
    }
    case Kind::ItemImage:
        payload.put(u"_0", message.previewID).put(u"_1", message.itemID).put(u"_2", message.image);
        break;
    case Kind::Clear:
        payload.put(u"_0", message.previewID);
        break;
    case Kind::ClockRequest:
        payload.put(u"_0", message.probeSentAt);
        break;
    case Kind::ClockReply:
        // The requester's send time is echoed unchanged, because PeerClock::acceptReply matches it
        // against the latest probe by exact equality.
        payload.put(u"sentAt", message.probeSentAt).put(u"macTime", message.answeredAt);
        break;
    }
    return payload.take();
}

Result<PreviewMessage> decodeMessage(const Value& value, const CodingPath& path) {
    // The decoded index is a position in kCases and is cast straight to Kind below. Reordering one
    // without the other would read a payload as the wrong message.
    auto decoded = decodeCase(value, path, kCases);
    if (!decoded) {
        return decoded.error();
    }
    ObjectReader& payload = decoded.value().payload;
    switch (static_cast<PreviewMessage::Kind>(decoded.value().index)) {
    case PreviewMessage::Kind::Pose: {
        // The reads are not checked one by one; finish decides whether the built message or an
        // error comes back.
        const auto id = payload.required<QUuid>(u"_0");
        const auto pose = payload.required(u"_1", decodePose);
        const auto releasedAt = payload.optional<double>(u"releasedAt");
        const auto sentAt = payload.optional<double>(u"sentAt");
        return payload.finish(PreviewMessage::posed(id, pose, releasedAt, sentAt));
    }
    case PreviewMessage::Kind::Image: {
        const auto id = payload.required<QUuid>(u"_0");
        const auto image = payload.required<QByteArray>(u"_1");
        return payload.finish(PreviewMessage::picture(id, image));
    }
    case PreviewMessage::Kind::Items: {
        const auto id = payload.required<QUuid>(u"_0");
        auto items = payload.required(u"_1", arrayOf(decodeItem));
        const auto photosOnly = payload.optional<bool>(u"photosOnly");
        return payload.finish(PreviewMessage::itemList(id, std::move(items), photosOnly));
    }
    case PreviewMessage::Kind::ItemImage: {
        const auto id = payload.required<QUuid>(u"_0");
        const auto itemID = payload.required<QUuid>(u"_1");
        const auto image = payload.required<QByteArray>(u"_2");
        return payload.finish(PreviewMessage::itemPicture(id, itemID, image));
    }
    case PreviewMessage::Kind::Clear:
        // The read is an argument of the call, so it has run before finish is entered.
        return payload.finish(PreviewMessage::clear(payload.required<QUuid>(u"_0")));
    case PreviewMessage::Kind::ClockRequest:
        return payload.finish(PreviewMessage::clockRequest(payload.required<double>(u"_0")));
    case PreviewMessage::Kind::ClockReply: {
        const auto sentAt = payload.required<double>(u"sentAt");
        const auto macTime = payload.required<double>(u"macTime");
        return payload.finish(PreviewMessage::clockReply(sentAt, macTime));
    }
    }
    // A fallback for an index that matches no kind; the seven names in kCases all have a case
    // above.
    return DecodingError::dataCorrupted(path, QStringLiteral("Unknown case."));
}

} // namespace

// Like the other factories, it leaves the fields of other kinds at their defaults. Equality
// compares every field, so a stray value would make two otherwise equal messages differ.
PreviewMessage PreviewMessage::posed(const QUuid& previewID, const TavrinFilePreview::Pose& pose,
                                     std::optional<double> releasedAt, std::optional<double> sentAt) {
    PreviewMessage message;
    message.kind = Kind::Pose;
    message.previewID = previewID;
    message.pose = pose;
    message.releasedAt = releasedAt;
    message.sentAt = sentAt;
    return message;
}

PreviewMessage PreviewMessage::picture(const QUuid& previewID, const QByteArray& image) {
    PreviewMessage message;
    message.kind = Kind::Image;
    message.previewID = previewID;
    message.image = image;
    return message;
}

// The list is taken by value and moved on, so a caller that passes a temporary or a moved list, as
// decodeMessage does, causes no copy.
PreviewMessage PreviewMessage::itemList(const QUuid& previewID, std::vector<TavrinFilePreview::Item> items,
                                        std::optional<bool> photosOnly) {
    PreviewMessage message;
    message.kind = Kind::Items;
    message.previewID = previewID;
    message.items = std::move(items);
    message.photosOnly = photosOnly;
    return message;
}

PreviewMessage PreviewMessage::itemPicture(const QUuid& previewID, const QUuid& itemID,
                                           const QByteArray& image) {
    PreviewMessage message;
    message.kind = Kind::ItemImage;
    message.previewID = previewID;
    message.itemID = itemID;
    message.image = image;
    return message;
}

PreviewMessage PreviewMessage::clear(const QUuid& previewID) {
    PreviewMessage message;
    message.kind = Kind::Clear;
    message.previewID = previewID;
    return message;
}

// The time goes into probeSentAt; the field named sentAt belongs to poses.
PreviewMessage PreviewMessage::clockRequest(double sentAt) {
    PreviewMessage message;
    message.kind = Kind::ClockRequest;
    message.probeSentAt = sentAt;
    return message;
}

// `sentAt` is the time from the request, on the requester's clock, while `answeredAt` is on the
// answerer's clock and travels as "macTime".
PreviewMessage PreviewMessage::clockReply(double sentAt, double answeredAt) {
    PreviewMessage message;
    message.kind = Kind::ClockReply;
    message.probeSentAt = sentAt;
    message.answeredAt = answeredAt;
    return message;
}

std::optional<QByteArray> encodePreviewMessage(const PreviewMessage& message) {
    const auto name = kCases[static_cast<std::size_t>(message.kind)];
    auto json = toJson(Value(encodeCase(name, encodePayload(message))));
    // The limit of 196608 bytes covers the finished JSON. A picture of the full 98304 bytes
    // becomes 131072 characters of base64, which leaves 65536 for everything around it.
    if (!json || json.value().size() > kMaxPreviewPayloadBytes) {
        return std::nullopt;
    }
    return std::move(json).value();
}

std::optional<PreviewMessage> decodePreviewMessage(const QByteArray& json) {
    // Checked before parsing, so an oversized payload costs no parsing work.
    if (json.isEmpty() || json.size() > kMaxPreviewPayloadBytes) {
        return std::nullopt;
    }
    return decodeJson(json, decodeMessage).valueOrNothing();
}

bool acceptsPreviewPicture(const QByteArray& image) {
    // There is no lower bound, so an empty picture passes.
    return image.size() <= kMaxPreviewPictureBytes;
}

bool acceptsPreviewItems(const std::vector<TavrinFilePreview::Item>& items) {
    // One picture or one long name fails the whole list. Repeated ids are not looked at here;
    // IncomingPreview::acceptsItems adds that check.
    return items.size() <= kMaxPreviewItems && std::all_of(items.begin(), items.end(), [](const Item& item) {
               return !item.image && characterCount(item.name) <= kMaxPreviewItemNameCharacters;
           });
}

// Brings a list within the limits of acceptsPreviewItems instead of refusing it: of 30 items the
// first 24 remain, in order. It works on its own copy, so a caller that passes an lvalue keeps its
// pictures and full names.
std::vector<TavrinFilePreview::Item> previewItemsForSending(std::vector<TavrinFilePreview::Item> items) {
    if (items.size() > kMaxPreviewItems) {
        items.resize(kMaxPreviewItems);
    }
    for (Item& item : items) {
        item.name = prefixOfCharacters(item.name, kMaxPreviewItemNameCharacters);
        item.image.reset();
    }
    return items;
}

} // namespace tavrin::link
