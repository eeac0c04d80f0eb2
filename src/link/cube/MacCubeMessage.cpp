/*
 * Translates the cube session's messages and its plain greeting to JSON and back. A message is
 * written as one named case with its fields as payload; decoding looks the name up in the same
 * table and rebuilds the variant from the index found. Inside, errors travel as results with a
 * coding path, and the four public functions reduce them to an optional, so callers learn that a
 * conversion failed but not why.
 */
#include "link/cube/MacCubeMessage.h"

#include "platform/coding/EnumCase.h"
#include "platform/coding/Json.h"
#include "platform/coding/ObjectReader.h"
#include "platform/coding/ObjectWriter.h"

#include <array>

namespace tavrin::link {
namespace {

using namespace tavrin::coding;

// A name's position ties the two directions together: the encoder picks it by number and
// decodeMessage() switches on it. Reordering needs both changed, and the compiler would not notice
// a swap of preview and motion, whose fields are alike.
constexpr std::array<QStringView, 6> kCases{u"preview",    u"offer",    u"motion",
                                            u"returnCube", u"accepted", u"received"};

// Without an edge the key is left out altogether, which the decoder reads back as no edge.
Object withEdge(ObjectWriter& writer, const std::optional<TrialEdgePose>& edge) {
    if (edge) {
        writer.put(u"edge", encodeEdgePose(*edge));
    }
    return writer.take();
}

Object encodeMessage(const MacCubeMessage& message) {
    struct Encoder {
        Object operator()(const cube::Preview& m) const {
            ObjectWriter writer;
            writer.put(u"pull", m.pull);
            return encodeCase(kCases[0], withEdge(writer, m.edge));
        }
        Object operator()(const cube::Offer& m) const {
            ObjectWriter writer;
            writer.put(u"height", m.height);
            return encodeCase(kCases[1], withEdge(writer, m.edge));
        }
        Object operator()(const cube::Motion& m) const {
            ObjectWriter writer;
            writer.put(u"pull", m.pull);
            return encodeCase(kCases[2], withEdge(writer, m.edge));
        }
        Object operator()(const cube::ReturnCube& m) const {
            return encodeCase(kCases[3], ObjectWriter().put(u"height", m.height).take());
        }
        Object operator()(const cube::Accepted& m) const {
            return encodeCase(kCases[4], ObjectWriter().put(u"port", m.port).take());
        }
        Object operator()(const cube::Received&) const { return encodeCase(kCases[5]); }
    };
    return std::visit(Encoder{}, message);
}

// The reads hand back plain values, so a missing or unfit field shows in the result of finish().
// The message must therefore leave through finish() and not be returned directly.
Result<MacCubeMessage> decodeMessage(const Value& value, const CodingPath& path) {
    auto decoded = decodeCase(value, path, kCases);
    if (!decoded) {
        return decoded.error();
    }
    ObjectReader& payload = decoded.value().payload;
    switch (decoded.value().index) {
    case 0: {
        const auto pull = payload.required<std::uint8_t>(u"pull");
        const auto edge = payload.optional(u"edge", decodeEdgePose);
        return payload.finish(MacCubeMessage(cube::Preview{pull, edge}));
    }
    case 1: {
        const auto height = payload.required<std::uint8_t>(u"height");
        const auto edge = payload.optional(u"edge", decodeEdgePose);
        return payload.finish(MacCubeMessage(cube::Offer{height, edge}));
    }
    case 2: {
        const auto pull = payload.required<std::uint8_t>(u"pull");
        const auto edge = payload.optional(u"edge", decodeEdgePose);
        return payload.finish(MacCubeMessage(cube::Motion{pull, edge}));
    }
    case 3:
        // The read is an argument of finish(), so it has run by the time finish() judges the
        // payload.
        return payload.finish(MacCubeMessage(cube::ReturnCube{payload.required<std::uint8_t>(u"height")}));
    case 4:
        return payload.finish(MacCubeMessage(cube::Accepted{payload.required<std::uint16_t>(u"port")}));
    // Index 5, "received", the last name in the table; it has no fields to read.
    default:
        return payload.finish(MacCubeMessage(cube::Received{}));
    }
}

Result<MacCubeHello> decodeHello(const Value& value, const CodingPath& path) {
    return decodeObject(value, path, [](ObjectReader& reader) {
        MacCubeHello hello;
        hello.receiver = reader.required<QUuid>(u"receiver");
        hello.attempt = reader.required<QUuid>(u"attempt");
        hello.publicKey = reader.required<QByteArray>(u"publicKey");
        return hello;
    });
}

} // namespace

std::optional<QByteArray> encodeMacCubeMessage(const MacCubeMessage& message) {
    return toJson(Value(encodeMessage(message))).valueOrNothing();
}

// Malformed JSON, an unknown case name and a bad field all end as no value.
std::optional<MacCubeMessage> decodeMacCubeMessage(const QByteArray& json) {
    return decodeJson(json, decodeMessage).valueOrNothing();
}

std::optional<QByteArray> encodeMacCubeHello(const MacCubeHello& hello) {
    const Object object = ObjectWriter()
                              .put(u"receiver", hello.receiver)
                              .put(u"attempt", hello.attempt)
                              .put(u"publicKey", hello.publicKey)
                              .take();
    return toJson(Value(object)).valueOrNothing();
}

std::optional<MacCubeHello> decodeMacCubeHello(const QByteArray& json) {
    return decodeJson(json, decodeHello).valueOrNothing();
}

} // namespace tavrin::link
