#pragma once

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <variant>

namespace tavrin::app {

// The side of the screen a cube is dragged or dropped to.
enum class PairingCubeSide { Mac, Phone };

// The role in which the phone-to-phone cube view is open.
enum class PhonePairingMode { Sending, Receiving };

// A cube lifted out of a grid tile of the Photos or Files tab.
struct PairingCubeDragSource {
    // Takes the cube back into its tile from this center, width and angle; whether it could.
    std::function<bool(QPointF center, double width, double angle)> returnToTile;
    // Ends the tab's lift of the cube.
    std::function<void()> finish;
};

// A cube's flight from where it was released to where it parks.
struct PairingCubeFlight {
    // How long the flight takes to park; with reduced motion it is there at once.
    static constexpr double kDuration = 0.45;

    QUuid id;
    QPointF releaseCenter;
    QPointF parkingCenter;
    double width = 0;
    double releaseAngle = 0;
    QString image; // the artwork's location
    double releasedAt = 0; // media time

    struct Sample {
        QPointF center;
        double width = 0;
        double angle = 0;
    };
    Sample sample(double time, bool reduceMotion) const;

    bool operator==(const PairingCubeFlight&) const = default;
};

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
    // How the last close of the cube screen animates: 0 for none, else an ease-out of this length.
    double cubeCloseDuration = 0;
    std::optional<PhonePairingMode> phonePairingMode;
    bool phonePairingClosing = false;
    std::optional<IncomingPairingCube> incomingPairingCube;
    std::optional<ParkedCubeSource> parkedSource;
};

} // namespace tavrin::app
