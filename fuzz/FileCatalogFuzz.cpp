#include "files/FileCatalog.h"
#include "files/TavrinFileLibraryError.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"
#include "support/PlistBounds.h"

#include <cstddef>
#include <cstdint>

using namespace tavrin;
using namespace tavrin::files;

namespace {

// A catalog file that decodes is written back by the library: the rewrite must stay within what the
// file's size allows, read back and write the same bytes again. Bytes, not rows, are compared: a damaged file may hold a date that is not a number,
// which the catalog keeps bit for bit but which equals nothing.
template <class Decode, class Encode>
void checkCatalogFile(const QByteArray& bytes, Decode decode, Encode encode) {
    try {
        const QByteArray rewritten = encode(decode(bytes));
        TAVRIN_FUZZ_CHECK(quint64(rewritten.size()) <= fuzz::rewrittenSizeBound(bytes.size()));
        TAVRIN_FUZZ_CHECK(encode(decode(rewritten)) == rewritten);
    } catch (const FileFailure&) {
        // A damaged file is an error the library reports; anything else escaping is a fault.
    }
}

} // namespace

// The first byte picks the file: the references or the display order.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const bool references = input.takeByte() % 2 == 0;
    const QByteArray bytes = input.rest();
    if (references) {
        checkCatalogFile(bytes, decodeReferences, encodeReferences);
    } else {
        checkCatalogFile(bytes, decodeOrder, encodeOrder);
    }
    return 0;
}
