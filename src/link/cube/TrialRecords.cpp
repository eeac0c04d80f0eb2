/*
 * Converts hand-over trials and their messages to JSON bytes and back. Encoding builds an object
 * with ObjectWriter; decoding reads the same keys through ObjectReader, so a key changed on one
 * side must change on the other. Two name tables link the directions, because a name's position
 * doubles as the enum value or case index. Inside, decoders return a Result carrying an error; the
 * public trial and message functions reduce it to an empty optional.
 */
#include "link/cube/TrialRecords.h"

#include "link/protocol/FileMessage.h"
#include "platform/coding/EnumCase.h"
#include "platform/coding/Json.h"
#include "platform/coding/ObjectReader.h"
#include "platform/coding/ObjectWriter.h"
#include "platform/coding/ValueCoding.h"

#include <array>

namespace tavrin::link {
namespace {

using namespace tavrin::coding;

// Indexed by the numeric value of PhoneTrial::Stage: OnMac is 2, so stageName writes "onMac", and
// decodeStage finds that text at 2 and casts it back. Keep the order equal to the enum's. Trials
// already saved hold these strings, so a renamed one no longer decodes.
constexpr std::array<QStringView, 4> kStages{u"ready", u"sending", u"onMac", u"returned"};
// The position is the index decodeMessage switches on and Encoder writes from, in the same order
// as the alternatives of TrialMessage.
constexpr std::array<QStringView, 5> kCases{u"offer", u"received", u"motion", u"returnCube", u"accepted"};

// Compares the text exactly, case included; an unknown name is an error, not a fallback to Ready.
Result<PhoneTrial::Stage> decodeStage(const Value& value, const CodingPath& path) {
    auto text = decodeString(value, path);
    if (!text) {
        return text.error();
    }
    for (std::size_t i = 0; i < kStages.size(); ++i) {
        if (text.value() == kStages[i]) {
            // The cast is in range because the table has one entry for each of the four
            // enumerators.
            return static_cast<PhoneTrial::Stage>(i);
        }
    }
    return DecodingError::dataCorrupted(path,
                                        QStringLiteral("Cannot initialize Stage from invalid String value"));
}

Result<PhoneTrial> decodeTrial(const Value& value, const CodingPath& path) {
    return decodeObject(value, path, [](ObjectReader& reader) {
        PhoneTrial trial;
        trial.peer = reader.required<QString>(u"peer");
        trial.id = reader.required<QUuid>(u"id");
        trial.stage = reader.required(u"stage", decodeStage);
        // This field, returnEdgePose and returnAssetID are read as optional; the others are
        // required.
        trial.cubePairing = reader.optional<bool>(u"cubePairing");
        trial.launchHeight = reader.required<std::uint8_t>(u"launchHeight");
        trial.returnHeight = reader.required<std::uint8_t>(u"returnHeight");
        trial.returnEdgePose = reader.optional(u"returnEdgePose", decodeEdgePose);
        trial.returnAssetID = reader.optional<QString>(u"returnAssetID");
        return trial;
    });
}

Result<TrialMessage> decodeMessage(const Value& value, const CodingPath& path) {
    auto decoded = decodeCase(value, path, kCases);
    if (!decoded) {
        return decoded.error();
    }
    ObjectReader& payload = decoded.value().payload;
    // Read ahead of the switch because all five cases carry an id.
    const auto id = payload.required<QUuid>(u"id");
    switch (decoded.value().index) {
    case 0: {
        const auto height = payload.required<std::uint8_t>(u"height");
        return payload.finish(TrialMessage(trial::Offer{id, height}));
    }
    case 1:
        return payload.finish(TrialMessage(trial::Received{id}));
    case 2: {
        const auto pull = payload.required<std::uint8_t>(u"pull");
        const auto edge = payload.optional(u"edge", decodeEdgePose);
        return payload.finish(TrialMessage(trial::Motion{id, pull, edge}));
    }
    case 3: {
        const auto height = payload.required<std::uint8_t>(u"height");
        return payload.finish(TrialMessage(trial::ReturnCube{id, height}));
    }
    // Index 4, "accepted", lands here. A sixth name in kCases would too, and be taken for
    // Accepted, unless it gets its own case above.
    default:
        return payload.finish(TrialMessage(trial::Accepted{id}));
    }
}

// Encoder needs an overload for every alternative of TrialMessage; std::visit does not compile if
// one has no match.
Object encodeMessage(const TrialMessage& message) {
    struct Encoder {
        Object operator()(const trial::Offer& m) const {
            return encodeCase(kCases[0], ObjectWriter().put(u"id", m.id).put(u"height", m.height).take());
        }
        Object operator()(const trial::Received& m) const {
            return encodeCase(kCases[1], ObjectWriter().put(u"id", m.id).take());
        }
        Object operator()(const trial::Motion& m) const {
            ObjectWriter writer;
            writer.put(u"id", m.id).put(u"pull", m.pull);
            // A motion without an edge omits the key altogether, which decodeMessage accepts
            // because it reads "edge" as optional.
            if (m.edge) {
                writer.put(u"edge", encodeEdgePose(*m.edge));
            }
            return encodeCase(kCases[2], writer.take());
        }
        Object operator()(const trial::ReturnCube& m) const {
            return encodeCase(kCases[3], ObjectWriter().put(u"id", m.id).put(u"height", m.height).take());
        }
        Object operator()(const trial::Accepted& m) const {
            return encodeCase(kCases[4], ObjectWriter().put(u"id", m.id).take());
        }
    };
    return std::visit(Encoder{}, message);
}

} // namespace

TrialEdgePose TrialEdgePose::of(double height, double fraction) {
    // Both values go through the same heightByte, so position and share use one scale.
    return TrialEdgePose{heightByte(height), heightByte(fraction)};
}

PhoneTrial PhoneTrial::freshCubePairing() {
    PhoneTrial trial;
    trial.id = QUuid::createUuid();
    trial.stage = Stage::Ready;
    trial.cubePairing = true;
    // 128 is the middle of a byte's range of 0 to 255. The peer stays empty.
    trial.launchHeight = 128;
    trial.returnHeight = 128;
    return trial;
}

QString stageName(PhoneTrial::Stage stage) {
    // Indexes the table directly, so the stage must be one of the declared enumerators.
    return kStages[static_cast<std::size_t>(stage)].toString();
}

Object encodeEdgePose(const TrialEdgePose& pose) {
    return ObjectWriter().put(u"height", pose.height).put(u"fraction", pose.fraction).take();
}

// Both members are required: an object with a height but no fraction does not decode.
Result<TrialEdgePose> decodeEdgePose(const Value& value, const CodingPath& path) {
    return decodeObject(value, path, [](ObjectReader& reader) {
        const auto height = reader.required<std::uint8_t>(u"height");
        const auto fraction = reader.required<std::uint8_t>(u"fraction");
        return TrialEdgePose{height, fraction};
    });
}

std::optional<QByteArray> encodePhoneTrial(const PhoneTrial& trial) {
    ObjectWriter writer;
    writer.put(u"peer", trial.peer)
        .put(u"id", trial.id)
        .put(u"stage", stageName(trial.stage))
        .put(u"cubePairing", trial.cubePairing)
        .put(u"launchHeight", trial.launchHeight)
        .put(u"returnHeight", trial.returnHeight);
    // encodeEdgePose needs an actual pose, so the key is written only when there is one.
    if (trial.returnEdgePose) {
        writer.put(u"returnEdgePose", encodeEdgePose(*trial.returnEdgePose));
    }
    writer.put(u"returnAssetID", trial.returnAssetID);
    return toJson(Value(writer.take())).valueOrNothing();
}

std::optional<PhoneTrial> decodePhoneTrial(const QByteArray& json) {
    // Malformed JSON and a missing or unknown field both end as an empty optional; the caller
    // cannot tell them apart.
    return decodeJson(json, decodeTrial).valueOrNothing();
}

std::optional<QByteArray> encodeTrialMessage(const TrialMessage& message) {
    return toJson(Value(encodeMessage(message))).valueOrNothing();
}

std::optional<TrialMessage> decodeTrialMessage(const QByteArray& json) {
    return decodeJson(json, decodeMessage).valueOrNothing();
}

} // namespace tavrin::link
