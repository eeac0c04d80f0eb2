#pragma once

#include "link/cube/TrialRecords.h"
#include "link/presence/TavrinFilePreview.h"
#include "pairing/CubeReceipt.h"
#include "pairing/HeldPreview.h"
#include "pairing/IncomingOffers.h"
#include "platform/photostore/PhotoTypes.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace tavrin::app {

// The desktop link as the cube flows drive it: its pairing and the cube's try-out on it.
class CubeMacLink {
public:
    virtual ~CubeMacLink() = default;
    virtual bool paired() const = 0;
    virtual const std::optional<link::PhoneTrial>& phoneTrial() const = 0;
    // Makes sure a cube-pairing try-out exists; true when the cube can be handed over.
    virtual bool prepareTrial() = 0;
    virtual void publishTrialMotion(double pull, double height, double fraction) = 0;
    virtual bool sendTrial(double height) = 0;
    virtual void cancelTrial() = 0;
    // The held cube's pull toward the desktop side (none once it left it), its height and edge fraction.
    virtual void updatePreview(std::optional<double> pull, double height, double fraction) = 0;
    virtual void recordTrialAsset(const QString& assetID, const QUuid& trial) = 0;
    virtual void finishTrial() = 0;
};

// The phone pairing model as the cube flows drive it.
class CubePhonePairing {
public:
    virtual ~CubePhonePairing() = default;
    // The phone-peer link holds a pairing.
    virtual bool paired() const = 0;
    virtual void preparePresentation() = 0;
    // Parks the released cube as an offer; false, with nothing changed, when it cannot.
    virtual bool beginNearbyPairing(double height, const link::TavrinFilePreview::Pose& pose, double pull) = 0;
    // A committed claim or pull is being completed.
    virtual bool completing() const = 0;
    // The parked offer's identifier (its raw public key).
    virtual std::optional<QByteArray> offeredID() const = 0;
    // The held cube over the phone side, with its pose: streamed to a nearby phone. Without a pose the
    // stream ends, unless an offer is parked (a parked cube keeps its preview).
    virtual void updateOutgoingPreview(double pull, std::optional<link::TavrinFilePreview::Pose> pose) = 0;
    virtual void dismissPresentation() = 0;
    virtual void clearVisibleOffer() = 0;
    // The offers aimed at this phone, in the model's order.
    virtual std::vector<pairing::Offer> offers() const = 0;
    // A cube another phone holds near this one.
    virtual std::optional<pairing::HeldPreview> incomingPreview() const = 0;
    // The last completed phone pairing, on either phone.
    virtual std::optional<pairing::CubeReceipt> receivedCube() const = 0;
    // The text of the exchange's last failure, as the phone pairing view shows it.
    virtual std::optional<QString> issue() const = 0;
};

// What the flows read of the rest of the root.
class CubeFlowConditions {
public:
    virtual ~CubeFlowConditions() = default;
    virtual photostore::AuthorizationStatus photoAuthorization() const = 0;
    virtual bool sceneActive() const = 0;
    virtual bool sceneInBackground() const = 0;
    virtual bool reduceMotion() const = 0;
    // The camera picker shows.
    virtual bool cameraPresented() const = 0;
    // The camera's permission is being asked, or its alert shows.
    virtual bool cameraBusy() const = 0;
    // No send waits in the outgoing queue or runs.
    virtual bool outgoingIdle() const = 0;
    virtual bool outgoingFailureShown() const = 0;
    // A file drag uses the footer as its bottom target.
    virtual bool fileDragUsesFooter() const = 0;
};

} // namespace tavrin::app
