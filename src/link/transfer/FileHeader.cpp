/*
 * Converts a FileHeader to and from the JSON that announces a file, and holds both directions to
 * the same upper length limit. Decoding checks the length, then parses, then reads the fields.
 */
#include "link/transfer/FileHeader.h"

#include "platform/coding/Json.h"
#include "platform/coding/ObjectReader.h"
#include "platform/coding/ObjectWriter.h"

namespace tavrin::link {
namespace {

using namespace tavrin::coding;

// Name and size must be present, the other three may be missing. The lower limit of the size
// depends on the link and is applied by FileReceiving::takeHeader.
Result<FileHeader> decodeHeader(const Value& value, const CodingPath& path) {
    return decodeObject(value, path, [](ObjectReader& reader) {
        FileHeader header;
        header.name = reader.required<QString>(u"name");
        header.size = reader.required<std::int64_t>(u"size");
        header.previewID = reader.optional<QUuid>(u"previewID");
        header.final = reader.optional<bool>(u"final");
        header.itemID = reader.optional<QUuid>(u"itemID");
        return header;
    });
}

} // namespace

std::optional<QByteArray> encodeFileHeader(const FileHeader& header) {
    Object object = ObjectWriter()
                        .put(u"name", header.name)
                        .put(u"size", header.size)
                        .put(u"previewID", header.previewID)
                        .put(u"final", header.final)
                        .put(u"itemID", header.itemID)
                        .take();
    auto json = toJson(Value(std::move(object)));
    // The limit applies to the finished JSON, as escapes and multi-byte characters can make it
    // longer than the name suggests. A failed conversion is tested first because it has no value
    // to measure.
    if (!json || json.value().size() > kMaxFileHeaderBytes) {
        return std::nullopt;
    }
    return std::move(json).value();
}

std::optional<FileHeader> decodeFileHeader(const QByteArray& json) {
    // Tested before parsing, so 4097 bytes are turned away without being read as JSON.
    if (json.size() < kMinFileHeaderBytes || json.size() > kMaxFileHeaderBytes) {
        return std::nullopt;
    }
    return decodeJson(json, decodeHeader).valueOrNothing();
}

} // namespace tavrin::link
