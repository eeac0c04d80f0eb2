#include "photos/RecentPhotoDisk.h"
#include "support/FuzzCheck.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

using namespace tavrin;
using namespace tavrin::photos;

// The recent-photo cache file, as a damaged disk or an older build may leave it. What decodes is written
// back the same way twice (bytes are compared: a date that is not a number equals nothing), and reading
// the file never yields two thumbnails with one identifier, which the grid would refuse.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto snapshot = RecentPhotoDisk::decode(bytes)) {
        const QByteArray rewritten = RecentPhotoDisk::encode(*snapshot);
        const auto again = RecentPhotoDisk::decode(rewritten);
        TAVRIN_FUZZ_CHECK(again.has_value());
        TAVRIN_FUZZ_CHECK(RecentPhotoDisk::encode(*again) == rewritten);
    }

    static const QTemporaryDir folder;
    const QString path = folder.filePath(RecentPhotoDisk::fileName);
    QFile file(path);
    TAVRIN_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    file.close();
    QSet<QString> ids;
    for (const RecentPhoto& thumbnail : RecentPhotoDisk::read(path).thumbnails) {
        TAVRIN_FUZZ_CHECK(!thumbnail.image.isNull());
        TAVRIN_FUZZ_CHECK(!ids.contains(thumbnail.record.id));
        ids.insert(thumbnail.record.id);
    }
    return 0;
}
