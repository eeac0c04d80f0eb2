/*
 * Fills a new buffer from libcrypto's random generator, returning it only when the generator
 * reports success, since otherwise its contents are unspecified.
 */
#include "platform/crypto/Random.h"

#include "platform/crypto/OpenSsl.h"

#include <openssl/rand.h>

namespace tavrin::crypto {

std::optional<QByteArray> randomBytes(qsizetype count) {
    if (!detail::fitsInt(count)) {
        return std::nullopt;
    }
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(detail::bytesOf(bytes), static_cast<int>(count)) != 1) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace tavrin::crypto
