#include "platform/coding/Json.h"
#include "support/FuzzCheck.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

using namespace tavrin;

// Whatever reads must write, and the written form must read back to the same written form.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto document = coding::fromJson(json);
    if (!document) {
        return 0;
    }
    const auto written = coding::toJson(document.value());
    TAVRIN_FUZZ_CHECK(written.ok());
    const auto reread = coding::fromJson(written.value());
    TAVRIN_FUZZ_CHECK(reread.ok());
    const auto rewritten = coding::toJson(reread.value());
    TAVRIN_FUZZ_CHECK(rewritten.ok() && rewritten.value() == written.value());
    return 0;
}
