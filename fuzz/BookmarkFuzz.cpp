#include "files/BookmarkService.h"
#include "platform/plist/Codec.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

#include <QFileInfo>
#include <cstddef>
#include <cstdint>

using namespace tavrin;
using namespace tavrin::files;

// Bookmark data as the references file keeps it, damaged or not: a bookmark that resolves names its own
// path, or a file in the same folder; never a place the bookmark did not point into.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const QByteArray bookmark = input.rest();
    InodeBookmarkService bookmarks;
    const auto resolved = bookmarks.resolve(bookmark);
    if (!resolved) {
        return 0;
    }
    const plist::DecodeResult decoded = plist::decodeBinary(bookmark);
    const plist::Dictionary* dictionary = decoded ? decoded.value().asDictionary() : nullptr;
    const QString* path = dictionary ? dictionary->string(QStringLiteral("path")) : nullptr;
    TAVRIN_FUZZ_CHECK(path != nullptr);
    TAVRIN_FUZZ_CHECK(resolved->path == *path || QFileInfo(resolved->path).path() == QFileInfo(*path).path());
    TAVRIN_FUZZ_CHECK(resolved->path == *path || resolved->isStale);
    return 0;
}
