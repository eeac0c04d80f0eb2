#pragma once

#include "LiftLink.h"
#include "LiftServices.h"
#include "platform/runtime/Lifetime.h"

#include <QImage>
#include <QString>
#include <QUuid>
#include <optional>

namespace tavrin::lift {

// The small encoded pictures of a lift's live preview on the peer: the held photo's and each stacked
// photo's. It picks the best picture at hand, fetches a better one from the library when that is too
// small (or a PNG's own pixels when its picture lost the transparency), encodes off the main thread and
// hands the bytes to the link. Nothing is cancelled when a drag ends: a result for a drag that is no
// longer the link's live preview is dropped, and the link keeps the first picture of each preview and
// item. Main thread.
class PreviewImages {
public:
    // Every preview picture fits this many bytes.
    static constexpr qsizetype kByteLimit = 98'304;

    // `cubeArtwork` is the pairing cube's transparent artwork (null when missing).
    PreviewImages(LiftLibrary& library, PreviewEncoder& encoder, QString pairingCubeAssetID, QImage cubeArtwork);

    // The longer side of the live preview's pictures on this link.
    static int pixelLimit(const LiftLink& link) { return link.supportsHighResolutionPreview() ? 640 : 320; }

    // The picture at hand: `fallback`, else the cached thumbnail; the cube's artwork for the cube picture
    // without transparency.
    QImage previewBitmap(const photostore::Asset& asset, const QImage& fallback) const;
    // Gives the live preview of `dragID` its main picture (no item) or an item's picture.
    void preparePreview(const photostore::AssetRef& asset, const QImage& fallback, const QUuid& dragID, LiftLink& link,
                        std::optional<QUuid> itemID);
    void encodePreview(const QImage& image, const QUuid& dragID, std::optional<QUuid> itemID, int pixelLimit,
                       LiftLink& link, bool preserveAlpha);

private:
    void fetch(const photostore::AssetRef& asset, const QImage& fallback, const QUuid& dragID, LiftLink& link,
               std::optional<QUuid> itemID, int limit);
    void fetchPng(const photostore::AssetRef& asset, const QImage& fallback, const QUuid& dragID, LiftLink& link,
                  std::optional<QUuid> itemID, int limit);
    void deliver(const std::optional<QByteArray>& data, const QUuid& dragID, std::optional<QUuid> itemID, LiftLink& link);

    LiftLibrary& library_;
    PreviewEncoder& encoder_;
    QString cubeAssetID_;
    QImage cubeArtwork_;
    Lifetime lifetime_;
};

} // namespace tavrin::lift
