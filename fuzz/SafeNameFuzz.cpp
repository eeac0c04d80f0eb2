#include "link/protocol/TextClusters.h"
#include "link/transfer/IncomingFile.h"
#include "link/transfer/SafeFileName.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"
#include "support/WellFormed.h"

#include <QString>
#include <cstddef>
#include <cstdint>

using namespace tavrin;
using namespace tavrin::link;

// A sender's file name; the first byte is also a character limit for the cluster helpers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const qsizetype limit = input.takeByte();
    const QString name = QString::fromUtf8(input.rest());

    const QString safe = IncomingFile::safeFilename(name, QStringLiteral("File"));
    TAVRIN_FUZZ_CHECK(!safe.isEmpty() && safe != u"." && safe != u"..");
    TAVRIN_FUZZ_CHECK(!safe.contains(u'/') && !safe.contains(QChar(0)));
    TAVRIN_FUZZ_CHECK(safe.toUtf8().size() <= 230);
    TAVRIN_FUZZ_CHECK(fuzz::isWellFormed(safe));

    // The share tool's budget, with format characters kept.
    const QString shared = safeFileName(name, QStringLiteral("Shared File"), {100, 240, false});
    TAVRIN_FUZZ_CHECK(!shared.isEmpty() && !shared.contains(u'/') && !shared.contains(QChar(0)));
    TAVRIN_FUZZ_CHECK(shared.toUtf8().size() <= 240 && fuzz::isWellFormed(shared));
    TAVRIN_FUZZ_CHECK(!shared.startsWith(u'.') && !safe.startsWith(u'.')); // never a hidden file

    const QString withinBytes = prefixWithinUtf8Bytes(name, limit);
    TAVRIN_FUZZ_CHECK(name.startsWith(withinBytes) && withinBytes.toUtf8().size() <= limit);
    TAVRIN_FUZZ_CHECK(fuzz::isWellFormed(withinBytes));

    // Counts are not checked against the prefix counted again: Qt segments text that holds Indic or Thai
    // letters differently, so a prefix without them may count otherwise.
    const QString characters = prefixOfCharacters(name, limit);
    TAVRIN_FUZZ_CHECK(name.startsWith(characters) && fuzz::isWellFormed(characters));
    return 0;
}
