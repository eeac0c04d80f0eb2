#include "photos/CameraDraftDisk.h"
#include "support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using namespace tavrin;
using namespace tavrin::photos;

// A camera draft file left from a capture that was not saved: what decodes has a real identifier and
// writes back to a file that decodes to the same draft.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto draft = CameraDraftDisk::decodeDraft(bytes);
    if (!draft) {
        return 0;
    }
    TAVRIN_FUZZ_CHECK(!draft->first.isNull());
    const auto again = CameraDraftDisk::decodeDraft(CameraDraftDisk::encodeDraft(draft->first, draft->second));
    TAVRIN_FUZZ_CHECK(again.has_value() && *again == *draft);
    return 0;
}
