#include "link/protocol/TextClusters.h"
#include "link/transfer/IncomingFile.h"
#include "link/transfer/SafeFileName.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"
#include "support/WellFormed.h"

#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>

using namespace tavrin;
using namespace tavrin::link;

namespace {

// What the name rule takes out: separators, control characters (and, where asked, format characters),
// and a start of dots or spaces that would make a hidden file or an invisible name. A cut may end a name
// on a dot or a space; nothing is trimmed after it.
bool keepsNothingItRemoves(const QString& safe, bool formatCharacters) {
    if (safe.isEmpty() || safe.front() == u'.' || safe.front().isSpace()) {
        return false;
    }
    for (const uint c : safe.toUcs4()) {
        const auto category = QChar::category(c);
        if (c == u'/' || c == u'\\' || c == u':' || category == QChar::Other_Control ||
            (formatCharacters && category == QChar::Other_Format)) {
            return false;
        }
    }
    return true;
}

} // namespace

// A sender's file name; the first byte is also a character limit for the cluster helpers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const qsizetype limit = input.takeByte();
    const QString name = QString::fromUtf8(input.rest());

    const QString safe = IncomingFile::safeFilename(name, QStringLiteral("File"));
    TAVRIN_FUZZ_CHECK(keepsNothingItRemoves(safe, true));
    TAVRIN_FUZZ_CHECK(safe.toUtf8().size() <= 230);
    TAVRIN_FUZZ_CHECK(fuzz::isWellFormed(safe));

    // The share tool's budget, with format characters kept.
    const QString shared = safeFileName(name, QStringLiteral("Shared File"), {100, 240, false});
    TAVRIN_FUZZ_CHECK(keepsNothingItRemoves(shared, false));
    TAVRIN_FUZZ_CHECK(shared.toUtf8().size() <= 240 && fuzz::isWellFormed(shared));

    const QString withinBytes = prefixWithinUtf8Bytes(name, limit);
    TAVRIN_FUZZ_CHECK(name.startsWith(withinBytes) && withinBytes.toUtf8().size() <= limit);
    TAVRIN_FUZZ_CHECK(fuzz::isWellFormed(withinBytes));

    // Counts are not checked against the prefix counted again: Qt segments text that holds Indic or Thai
    // letters differently, so a prefix without them may count otherwise.
    const QString characters = prefixOfCharacters(name, limit);
    TAVRIN_FUZZ_CHECK(name.startsWith(characters) && fuzz::isWellFormed(characters));
    return 0;
}
