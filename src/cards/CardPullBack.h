#pragma once

#include "PhotoLanding.h"
#include "PreviewCards.h"
#include "outgoing/PhoneOutgoingTransfer.h"
#include "platform/runtime/KeyedTask.h"
#include "surface/SurfaceModel.h"

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <functional>
#include <optional>
#include <set>

namespace tavrin::cards {

// Where the grid tile of an outgoing item is now (window coordinates) and what it shows.
struct ReturnTarget {
    std::optional<QRectF> frame;
    QImage image;
};

// What the hosting tab does for the pulled-back cards of its section.
struct ReturnTiles {
    std::function<ReturnTarget(const QUuid& itemID)> target;
    // The items flying home now; the empty set once none is.
    std::function<void(const std::set<QUuid>& itemIDs)> returningChanged;
    std::function<void(const std::set<QUuid>& itemIDs)> reveal;
};

// One overlay's side of pulling a waiting stack back out of the edge: the finger's grab of a stack, the
// request to the queue, and the return flight of the cards into their tiles. Main thread.
class CardPullBack {
public:
    struct Grab {
        QUuid id; // the stack
        double startedAt = 0;
        QPointF offset;
    };
    struct ReturnFlight {
        outgoing::Retraction request;
        QHash<QUuid, PhotoLanding> landings;
    };
    // What one card is handed for the pull-back.
    struct CardPull {
        bool cancellable = false;
        std::optional<double> heldLayoutTime;
        std::optional<double> returnLayoutTime;
        QPointF pullOffset;
    };

    struct Parts {
        Scheduler& scheduler;
        outgoing::PhoneOutgoingTransfer& queue;
        std::function<surface::TavrinControls()> controls;
        link::TavrinFilePreview::Edge edge;
        link::Destination section;
        ReturnTiles tiles;
        std::function<bool()> reduceMotion;
        std::function<void()> changed; // the grab or the return flight changed
    };

    static constexpr double kTileWait = 0.16;
    static constexpr double kTileWaitStep = 0.016;
    static constexpr double kReturnDuration = 0.31;
    static constexpr double kReturnDurationReduced = 0.15;
    static constexpr double kReturnLinger = 0.12;

    explicit CardPullBack(Parts parts);
    CardPullBack(const CardPullBack&) = delete;
    CardPullBack& operator=(const CardPullBack&) = delete;
    ~CardPullBack();

    const std::optional<Grab>& grab() const { return grab_; }
    const std::optional<ReturnFlight>& returnFlight() const { return returnFlight_; }

    // The overlay's state changed: whether its tab is active and whether it lands arrivals. Starts or
    // stops the landing of a pull-back that belongs here; leaving the tab ends a return flight at once.
    void follow(bool tabActive, bool landingArrivals);
    // The overlay goes: a grab and a return flight end.
    void disappear();

    CardPull pullFor(const PreviewCard& card) const;

    // The drag on a card's strip: x is the finger's window x, the translation its travel since it began.
    void dragChanged(const QUuid& stackID, double x, QPointF translation, double now);
    void dragEnded(const QUuid& stackID, double x, QPointF translation, double now,
                   const std::vector<PreviewCard>& outgoing);
    void releaseGrab();
    // Takes the stack's undeparted cards back; false when the queue refuses.
    bool retract(const QUuid& stackID, QPointF offset, double now, const std::vector<PreviewCard>& outgoing);
    void finishReturn(const QUuid& retractionID);

private:
    bool pullingAllowed() const;
    const outgoing::Retraction* retractionHere() const;
    Task<> landRetraction(std::optional<QUuid> id, CancellationToken token);

    Parts parts_;
    bool tabActive_ = false;
    bool landingArrivals_ = false;
    std::optional<Grab> grab_;
    std::optional<ReturnFlight> returnFlight_;
    KeyedTask<std::optional<QUuid>> landing_;
};

} // namespace tavrin::cards
