#include "app/HandedUrl.h"
#include "app/models/NotificationSetup.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

#include <QUrl>
#include <cstddef>
#include <cstdint>

using namespace tavrin;
using namespace tavrin::app;

namespace {

void registration(const QUrl& url) {
    const auto data = notificationRegistration(url);
    if (!data) {
        return;
    }
    TAVRIN_FUZZ_CHECK(!data->isEmpty() && data->size() <= kMaximumRegistrationBytes);
    // The form the desktop writes carries the same registration.
    const QUrl written(QStringLiteral("tavrin-vask://notifications#") +
                           QString::fromLatin1(data->toBase64(QByteArray::Base64UrlEncoding |
                                                              QByteArray::OmitTrailingEquals)),
                       QUrl::StrictMode);
    TAVRIN_FUZZ_CHECK(notificationRegistration(written) == data);
}

// What a second start sends reads back, in the running one, as the URL it sent.
void handOver(const QUrl& url) {
    const QByteArray message = handOverMessage(url);
    TAVRIN_FUZZ_CHECK(message.endsWith('\n') && message.count('\n') == 1);
    // Every URL a start takes fits the line the running one reads.
    TAVRIN_FUZZ_CHECK(message.size() - 1 <= kMaximumHandedUrlLength);
    const auto read = readHandOverMessage(message.chopped(1));
    TAVRIN_FUZZ_CHECK(read && *read && (*read)->toEncoded() == url.toEncoded());
}

} // namespace

// The first byte picks what hands the bytes over: a program or the desktop (any text), or a second
// start's hand-over line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const bool line = input.takeByte() % 2 != 0;
    const QByteArray bytes = input.rest();
    std::optional<QUrl> url;
    if (line) {
        const auto read = readHandOverMessage(bytes);
        if (!read) {
            return 0;
        }
        TAVRIN_FUZZ_CHECK(bytes.size() <= kMaximumHandedUrlLength);
        url = *read;
    } else {
        url = handedUrl(QString::fromUtf8(bytes));
    }
    if (url) {
        TAVRIN_FUZZ_CHECK(url->isValid() && url->scheme() == QLatin1String("tavrin-vask"));
        handOver(*url);
        registration(*url);
    }
    return 0;
}
