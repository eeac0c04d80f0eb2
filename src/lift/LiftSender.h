#pragma once

#include "Lift.h"
#include "LiftLink.h"
#include "PreviewImages.h"
#include "link/presence/TavrinFilePreview.h"

#include <QPointF>
#include <QRectF>
#include <set>
#include <vector>

namespace tavrin::lift {

class LiftController;
struct LiftRoute;

// Turns photos of the Photos tab into a queued send: a lift released into a ready tavrin, or one photo
// sent by the accessibility action. It checks that the destination can take them, freezes the card
// stack the peer and the overlay show, queues the job and hides the photos' tiles until it ends. While
// the route has no pairing, the pairing cube's picture goes to cube pairing instead. Main thread.
class LiftSender {
public:
    // The queued cards' pictures, whatever the peer's resolution.
    static constexpr int kSnapshotPixels = 320;

    LiftSender(LiftController& gallery, PreviewImages& images) : gallery_(gallery), images_(images) {}

    void beginSend(const photostore::AssetRef& asset, const Lift& lift, const QRectF& bounds, double pull, bool toPhone);
    void send(const photostore::AssetRef& asset);
    // Whether the destination can take `count` photos now or once it connects; may publish a failure or
    // ask for pairing setup.
    bool canSend(std::size_t count, LiftRoute& route, bool toPhone);
    link::TavrinFilePreview makeQueuedPreview(const Lift& lift, const photostore::AssetRef& primary,
                                              const std::optional<link::TavrinFilePreview>& tracked,
                                              const QRectF& bounds, bool toPhone) const;

private:
    struct SendList {
        std::vector<photostore::AssetRef> assets;
        std::vector<QUuid> previewIDs;
    };

    bool startSending(SendList list, QPointF location, link::TavrinFilePreview preview,
                      const std::vector<SelectedPhoto>& selection, LiftRoute& route, bool toPhone);
    bool sendCube(const Lift& lift, const QRectF& bounds, double pull, bool toPhone);
    std::optional<QByteArray> encoded(const photostore::Asset& asset, const QImage& fallback) const;
    void completed(const std::set<QUuid>& cards, const std::set<QUuid>& selection, std::size_t count, bool toPhone,
                   bool success);

    LiftController& gallery_;
    PreviewImages& images_;
};

} // namespace tavrin::lift
