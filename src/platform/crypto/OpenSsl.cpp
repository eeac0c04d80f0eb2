/*
 * Ends the process through qFatal, naming the operation that failed.
 */
#include "platform/crypto/OpenSsl.h"

#include <QtGlobal>

namespace tavrin::crypto::detail {

void libcryptoFailed(const char* operation) {
    qFatal("libcrypto failed in %s", operation);
}

} // namespace tavrin::crypto::detail
