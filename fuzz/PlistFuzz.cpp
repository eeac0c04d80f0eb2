#include "platform/plist/Codec.h"
#include "support/FuzzCheck.h"
#include "support/PlistBounds.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

using namespace tavrin;

// Either format; whatever decodes must survive a binary round trip unchanged, and write out no larger
// than the decode's budget allows.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const plist::DecodeResult decoded = plist::decode(bytes);
    if (!decoded) {
        return 0;
    }
    const QByteArray rewritten = plist::encodeBinary(decoded.value());
    TAVRIN_FUZZ_CHECK(quint64(rewritten.size()) <= fuzz::rewrittenSizeBound(bytes.size()));
    const plist::DecodeResult again = plist::decodeBinary(rewritten);
    TAVRIN_FUZZ_CHECK(again.ok());
    TAVRIN_FUZZ_CHECK(again.value() == decoded.value());
    return 0;
}
