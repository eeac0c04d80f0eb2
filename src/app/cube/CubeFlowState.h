#pragma once

#include "preview/PairingCubeFlights.h"

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <variant>

namespace tavrin::app {

using preview::PairingCubeSide;

// The role in which the phone-to-phone cube view is open.
enum class PhonePairingMode { Sending, Receiving };

// What the cube screen was opened for: pairing either peer, or another phone only (something was sent
// toward a phone not paired yet), when the desktop's side takes no cube.
enum class PairingSetup { AnyPeer, Phone };

using preview::PairingCubeDragSource;

using preview::PairingCubeFlight;

// A cube on its way in: from the desktop (its try-out id) or from another phone (its cube id).
struct IncomingPairingCube {
    using Origin = std::variant<QUuid, QByteArray>;
    Origin origin;
    PairingCubeFlight flight;

    bool comesFromMac(const QUuid& trial) const {
        const auto* id = std::get_if<QUuid>(&origin);
        return id != nullptr && *id == trial;
    }
    bool comesFromPhone(const QByteArray& cube) const {
        const auto* id = std::get_if<QByteArray>(&origin);
        return id != nullptr && *id == cube;
    }
};

// A cube lifted from a tab and parked while the phone pairing view is open.
struct ParkedCubeSource {
    QByteArray id;
    PairingCubeDragSource source;
};

// The root's pairing cube state, owned by PairingCubeFlows and shared with PhoneCubeFlow.
struct CubeFlowState {
    bool cubePresented = false;
    PairingSetup cubeSetup = PairingSetup::AnyPeer; // while the cube screen shows
    // How the last close of the cube screen animates: 0 for none, else an ease-out of this length.
    double cubeCloseDuration = 0;
    std::optional<PhonePairingMode> phonePairingMode;
    bool phonePairingClosing = false;
    // The phone pairing view took the place of the cube screen, which comes back in the setup it had
    // (cubeSetup) if the exchange ends short of a pairing.
    bool phonePairingTookCubeScreen = false;
    // The failure an exchange ended with, kept in the workspace's alert until the user answers it.
    std::optional<QString> phonePairingFailure;
    std::optional<IncomingPairingCube> incomingPairingCube;
    std::optional<ParkedCubeSource> parkedSource;
};

} // namespace tavrin::app
