#include "files/FileSystem.h"
#include "platform/runtime/PrintableText.h"
#include "support/FuzzCheck.h"
#include "support/WellFormed.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <cstddef>
#include <cstdint>

using namespace tavrin;

// The bytes of a name as a folder lists them: read, they write back to the same bytes; shown or sent,
// they are well-formed text; a name that is UTF-8 reads as that text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString name = files::fileNameFromNative(bytes);
    TAVRIN_FUZZ_CHECK(files::nativeFileName(name) == bytes);
    TAVRIN_FUZZ_CHECK(fuzz::isWellFormed(isolatedName(name)));
    TAVRIN_FUZZ_CHECK(fuzz::isWellFormed(wellFormedText(name)));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    if (!utf8.hasError()) {
        TAVRIN_FUZZ_CHECK(name == decoded);
    }
    return 0;
}
