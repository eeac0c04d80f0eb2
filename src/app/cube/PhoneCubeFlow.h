#pragma once

#include "PairingCubeFlows.h"
#include "pairing/PhonePeerPairing.h"
#include "platform/runtime/KeyedTask.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <optional>

namespace tavrin::app {

// The root's side of pairing two phones by passing the cube: when the phone pairing view shows and in
// which mode, the actions it is given, and how a cube from the other phone flies in, is saved and lands.
// Works on the state of PairingCubeFlows. Main thread only.
class PhoneCubeFlow {
public:
    PhoneCubeFlow(PairingCubeFlows& flows, Scheduler& scheduler);

    // Whether a cube from another phone may be shown now.
    bool canPresentIncomingPhoneCube() const;
    // The first unexpired offer aimed at this phone, while one may open the receiving view.
    std::optional<QByteArray> pendingPhoneInvitation() const;
    // The mode implied by the pairing model while none is set.
    std::optional<PhonePairingMode> automaticPhonePairingMode() const;
    // The mode the view shows, if any.
    std::optional<PhonePairingMode> shownMode() const;
    // What the view is given: the held preview of a nearby phone's cube (automatic view only) and
    // whether the user may grip the incoming cube (only once the receiving mode is set).
    std::optional<pairing::HeldPreview> heldPreview() const;
    bool allowsIncomingGrip() const;

    void presentIncomingPhoneInvitation();
    void dismissPhonePairing();
    // The view ended by itself, as it does after a pairing, a departure or a failure. A failure it
    // showed stays on screen in the workspace's alert until the user answers it. Unless the phones
    // paired, the cube screen the exchange took away comes back to try again, also after the user's own
    // decline or withdrawal.
    void viewEnded();
    const std::optional<QString>& phonePairingFailure() const { return state().phonePairingFailure; }
    // The user answered the failure's alert.
    void dismissPhonePairingFailure();
    // The view's close action: withdraws or declines what it showed.
    void closePresentation();
    // The view plays its closing presentation.
    bool closing() const { return state().phonePairingClosing; }
    // The view released an incoming cube: its flight to the parking spot of `bounds`.
    void incomingRelease(const QByteArray& id, QPointF center, double width, double angle, QRectF bounds);
    // Takes back the flight of the cube with this id: where it was, or none when no such flight runs.
    struct FlightPosition {
        QPointF center;
        double width = 0;
        double angle = 0;
    };
    std::optional<FlightPosition> abortPhoneCubeFlight(const QByteArray& id);
    // The view returns an outgoing cube to the tile it was lifted from.
    bool outgoingReturn(const QByteArray& id, QPointF center, double width, double angle);
    // A completed phone pairing: on the receiving phone the cube is saved and lands in its tab. The
    // giving phone gave its cube away: it saves and lands nothing.
    Task<> landPhoneCube(pairing::CubeReceipt receipt, CancellationToken token = {});
    // The pairing model published a receipt (or none): it lands while Photos is usable.
    Task<> receiveCube(std::optional<pairing::CubeReceipt> receipt, CancellationToken token = {});
    // The root looks again after each of its changes (the pairing model's among them) and once at the
    // start: an invitation that became pending opens the receiving view, and a receipt with a new id is
    // taken by the received-cube task, which a later receipt cancels and restarts. While Photos cannot
    // be used the task stops and waits; once it ran to its end for a receipt, that receipt is done.
    void observe();

private:
    const CubeFlowState& state() const { return flows_.state(); }
    CubeFlowState& state() { return flows_.state(); }

    PairingCubeFlows& flows_;
    Scheduler& scheduler_;
    // The invitation the last look saw pending.
    std::optional<QByteArray> observedInvitation_;
    // The id of the receipt the received-cube task is to land now: none while Photos cannot be used, and
    // none for the receipt it already landed.
    std::optional<QByteArray> receiptToLand() const;

    // The receipt whose landing ran to its end.
    std::optional<QByteArray> landedReceipt_;
    // Keyed on receiptToLand().
    KeyedTask<std::optional<QByteArray>> receivedCube_;
};

} // namespace tavrin::app
