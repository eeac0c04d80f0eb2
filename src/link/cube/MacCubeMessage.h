#pragma once

#include "link/cube/TrialRecords.h"

#include <QByteArray>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <variant>

namespace tavrin::link {

// The messages of a desktop cube session, sealed on the wire.
namespace cube {
// Phone: the held cube's pull and edge before it is released.
struct Preview {
    std::uint8_t pull = 0;
    std::optional<TrialEdgePose> edge;
    bool operator==(const Preview&) const = default;
};
// Phone: the cube was released toward the desktop.
struct Offer {
    std::uint8_t height = 0;
    std::optional<TrialEdgePose> edge;
    bool operator==(const Offer&) const = default;
};
// Desktop: its user drags the cube back toward the edge.
struct Motion {
    std::uint8_t pull = 0;
    std::optional<TrialEdgePose> edge;
    bool operator==(const Motion&) const = default;
};
// Desktop: the cube goes back to the phone.
struct ReturnCube {
    std::uint8_t height = 0;
    bool operator==(const ReturnCube&) const = default;
};
// Phone: its pairing listener waits on this port.
struct Accepted {
    std::uint16_t port = 0;
    bool operator==(const Accepted&) const = default;
};
// Desktop: it took the offered cube.
struct Received {
    bool operator==(const Received&) const = default;
};
} // namespace cube

using MacCubeMessage =
    std::variant<cube::Preview, cube::Offer, cube::Motion, cube::ReturnCube, cube::Accepted, cube::Received>;

std::optional<QByteArray> encodeMacCubeMessage(const MacCubeMessage& message);
std::optional<MacCubeMessage> decodeMacCubeMessage(const QByteArray& json);

// The dialler's plain first frame: which desktop identity it means, the attempt, and its fresh public key.
struct MacCubeHello {
    QUuid receiver;
    QUuid attempt;
    QByteArray publicKey; // 32 raw bytes

    bool operator==(const MacCubeHello&) const = default;
};

std::optional<QByteArray> encodeMacCubeHello(const MacCubeHello& hello);
std::optional<MacCubeHello> decodeMacCubeHello(const QByteArray& json);

} // namespace tavrin::link
