#pragma once

#include "platform/coding/CodingPath.h"
#include "platform/coding/Result.h"
#include "platform/coding/Value.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <variant>

namespace tavrin::link {

// Where a cube meets the screen edge it passes through: the position along the edge and the share of
// the cube's width past it, each as a height byte.
struct TrialEdgePose {
    std::uint8_t height = 0;
    std::uint8_t fraction = 0;

    // From fractions of the edge and of the cube (heightByte of each).
    static TrialEdgePose of(double height, double fraction);

    bool operator==(const TrialEdgePose&) const = default;
};

// A cube hand-over started on this phone. Kept in user defaults as JSON while it runs and once it has
// finished.
struct PhoneTrial {
    enum class Stage { Ready, Sending, OnMac, Returned };

    QString peer; // the pairing's service name; empty while a cube pairing has no key yet
    QUuid id;
    Stage stage = Stage::Ready;
    std::optional<bool> cubePairing;
    std::uint8_t launchHeight = 0;
    std::uint8_t returnHeight = 0;
    std::optional<TrialEdgePose> returnEdgePose;
    std::optional<QString> returnAssetID;

    // A trial that rides on a desktop cube pairing rather than on a paired link.
    bool isCubePairing() const { return cubePairing.value_or(false); }
    // A fresh cube-pairing trial: no peer yet, a new id, both heights in the middle of the edge.
    static PhoneTrial freshCubePairing();

    bool operator==(const PhoneTrial&) const = default;
};

QString stageName(PhoneTrial::Stage stage);

std::optional<QByteArray> encodePhoneTrial(const PhoneTrial& trial);
std::optional<PhoneTrial> decodePhoneTrial(const QByteArray& json);

// A cube that arrived from a phone, kept by the desktop role.
struct MacTrial {
    QUuid id;
    std::uint8_t launchHeight = 0;
    std::optional<std::uint8_t> returnHeight; // set once the cube is being sent back
    std::optional<TrialEdgePose> arrivalEdgePose;
    bool isPairing = false; // arrived through a cube session

    bool operator==(const MacTrial&) const = default;
};

// One drag sample of a cube.
struct TrialMotion {
    QUuid id;
    std::uint8_t pull = 0; // pull byte
    std::optional<TrialEdgePose> edge;

    bool operator==(const TrialMotion&) const = default;
};

// The messages of the trial frame.
namespace trial {
struct Offer {
    QUuid id;
    std::uint8_t height = 0;
    bool operator==(const Offer&) const = default;
};
struct Received {
    QUuid id;
    bool operator==(const Received&) const = default;
};
using Motion = TrialMotion;
struct ReturnCube {
    QUuid id;
    std::uint8_t height = 0;
    bool operator==(const ReturnCube&) const = default;
};
struct Accepted {
    QUuid id;
    bool operator==(const Accepted&) const = default;
};
} // namespace trial

using TrialMessage =
    std::variant<trial::Offer, trial::Received, trial::Motion, trial::ReturnCube, trial::Accepted>;

std::optional<QByteArray> encodeTrialMessage(const TrialMessage& message);
std::optional<TrialMessage> decodeTrialMessage(const QByteArray& json);

// The edge pose as a JSON object {"height", "fraction"}, shared with the cube session's messages.
coding::Object encodeEdgePose(const TrialEdgePose& pose);
coding::Result<TrialEdgePose> decodeEdgePose(const coding::Value& value, const coding::CodingPath& path);

} // namespace tavrin::link
