#pragma once

#include "link/presence/TavrinFilePreview.h"

#include <QByteArray>
#include <QUuid>
#include <optional>
#include <vector>

namespace tavrin::link {

// Bounds of preview messages.
inline constexpr qsizetype kMaxPreviewPayloadBytes = 0x30000; // the whole JSON document
inline constexpr qsizetype kMaxPreviewPictureBytes = 0x18000; // an image or item image, before base64
inline constexpr std::size_t kMaxPreviewItems = 24;
inline constexpr qsizetype kMaxPreviewItemNameCharacters = 120;

// The messages of the live drag preview and of the clock probe, one per frame of type 5:
//   {"pose": {"_0": id, "_1": pose, "releasedAt"?, "sentAt"?}}   {"image": {"_0": id, "_1": base64}}
//   {"items": {"_0": id, "_1": [item], "photosOnly"?}}           {"itemImage": {"_0": id, "_1": item id,
//   "_2": base64}}
//   {"clear": {"_0": id}}   {"clockRequest": {"_0": time}}       {"clockReply": {"sentAt": time, "macTime":
//   time}}
// Pose times travel on the clock of the side that answers probes.
struct PreviewMessage {
    enum class Kind { Pose, Image, Items, ItemImage, Clear, ClockRequest, ClockReply };

    Kind kind = Kind::Clear;
    QUuid previewID;                            // the drag cases
    TavrinFilePreview::Pose pose;               // Pose
    std::optional<double> releasedAt;           // Pose
    std::optional<double> sentAt;               // Pose, toward peers with high-resolution previews
    QByteArray image;                           // Image, ItemImage
    std::vector<TavrinFilePreview::Item> items; // Items
    std::optional<bool> photosOnly;             // Items
    QUuid itemID;                               // ItemImage
    double probeSentAt = 0;                     // ClockRequest, ClockReply: the requester's send time
    double answeredAt = 0;                      // ClockReply: the answerer's clock when answering

    static PreviewMessage posed(const QUuid& previewID, const TavrinFilePreview::Pose& pose,
                                std::optional<double> releasedAt, std::optional<double> sentAt);
    static PreviewMessage picture(const QUuid& previewID, const QByteArray& image);
    static PreviewMessage itemList(const QUuid& previewID, std::vector<TavrinFilePreview::Item> items,
                                   std::optional<bool> photosOnly);
    static PreviewMessage itemPicture(const QUuid& previewID, const QUuid& itemID, const QByteArray& image);
    static PreviewMessage clear(const QUuid& previewID);
    static PreviewMessage clockRequest(double sentAt);
    static PreviewMessage clockReply(double sentAt, double answeredAt);

    bool operator==(const PreviewMessage&) const = default;
};

// Nothing when the message cannot be written or its JSON exceeds kMaxPreviewPayloadBytes.
std::optional<QByteArray> encodePreviewMessage(const PreviewMessage& message);
// Nothing for a payload of 0 or more than kMaxPreviewPayloadBytes bytes, or JSON that is not exactly one
// message.
std::optional<PreviewMessage> decodePreviewMessage(const QByteArray& json);

// What a receiver takes: a picture of at most kMaxPreviewPictureBytes; an item list of at most
// kMaxPreviewItems items with names of at most kMaxPreviewItemNameCharacters and no pictures.
bool acceptsPreviewPicture(const QByteArray& image);
bool acceptsPreviewItems(const std::vector<TavrinFilePreview::Item>& items);
// The item list as a sender sends it: the first kMaxPreviewItems, names cut, pictures left out.
std::vector<TavrinFilePreview::Item> previewItemsForSending(std::vector<TavrinFilePreview::Item> items);

} // namespace tavrin::link
