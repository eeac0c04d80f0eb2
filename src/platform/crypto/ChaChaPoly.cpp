/*
 * Encrypts and decrypts single-buffer boxes with libcrypto's ChaCha20-Poly1305. Both directions
 * share one setup step that keys a context and feeds the associated data, then process the payload
 * in one update and finish with the tag. Sealing lays the nonce, ciphertext and tag out in the
 * result; opening finds them again by the same offsets and returns plaintext only once the tag has
 * been verified.
 */
#include "platform/crypto/ChaChaPoly.h"

#include "platform/crypto/OpenSsl.h"
#include "platform/crypto/Random.h"

#include <algorithm>
#include <openssl/crypto.h>

namespace tavrin::crypto {

using detail::bytesOf;

namespace {

enum class Direction { Seal, Open };

// A cipher context keyed for one box, with the associated data already fed in (it must come before the
// payload). Null on failure.
detail::CipherContext start(Direction direction, const SymmetricKey& key, const unsigned char* nonce,
                            const QByteArray& associatedData) {
    // The null output pointer in the update call marks its input as associated data rather than
    // payload. Its length is checked before it is narrowed to int, and any failure frees the
    // context on return.
    detail::CipherContext context(EVP_CIPHER_CTX_new());
    int written = 0;
    if (!context || !detail::fitsInt(associatedData.size()) ||
        EVP_CipherInit_ex(context.get(), EVP_chacha20_poly1305(), nullptr, key.bytes().data(), nonce,
                          direction == Direction::Seal ? 1 : 0) != 1 ||
        EVP_CipherUpdate(context.get(), nullptr, &written, bytesOf(associatedData),
                         static_cast<int>(associatedData.size())) != 1) {
        return nullptr;
    }
    return context;
}

} // namespace

std::optional<QByteArray> sealBox(const SymmetricKey& key, const QByteArray& plaintext,
                                  const QByteArray& associatedData, const std::optional<QByteArray>& nonce) {
    // A failed random draw leaves this empty, so the next check covers it together with a given
    // nonce of the wrong size. Reusing a nonce with the same key breaks the cipher's protection,
    // so a caller that passes one must keep it unique.
    const auto boxNonce = nonce ? nonce : randomBytes(kChaChaPolyNonceSize);
    if (!boxNonce || boxNonce->size() != kChaChaPolyNonceSize ||
        !detail::fitsInt(plaintext.size() + kChaChaPolyOverhead)) {
        return std::nullopt;
    }
    // Five bytes of plaintext make a 33-byte box: nonce at 0 to 11, ciphertext at 12 to 16, tag at
    // 17 to 32.
    QByteArray box(plaintext.size() + kChaChaPolyOverhead, Qt::Uninitialized);
    std::copy(boxNonce->cbegin(), boxNonce->cend(), box.begin());
    unsigned char* ciphertext = bytesOf(box) + kChaChaPolyNonceSize;
    unsigned char* tag = ciphertext + plaintext.size();

    const auto context = start(Direction::Seal, key, bytesOf(*boxNonce), associatedData);
    int written = 0;
    int finalWritten = 0;
    // The tag can be read only after the final call has completed it. ChaCha20 is a stream cipher,
    // so the ciphertext must come out exactly as long as the plaintext.
    if (!context ||
        EVP_CipherUpdate(context.get(), ciphertext, &written, bytesOf(plaintext),
                         static_cast<int>(plaintext.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), ciphertext + written, &finalWritten) != 1 ||
        written + finalWritten != plaintext.size() ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, kChaChaPolyTagSize, tag) != 1) {
        return std::nullopt;
    }
    return box;
}

std::optional<QByteArray> openBox(const SymmetricKey& key, const QByteArray& combined,
                                  const QByteArray& associatedData) {
    if (combined.size() < kChaChaPolyOverhead || !detail::fitsInt(combined.size())) {
        return std::nullopt;
    }
    // A 33-byte box leaves 5 bytes of ciphertext, with the tag starting at offset 17. A box of
    // exactly 28 bytes leaves 0, an empty plaintext; the size check above keeps this from going
    // negative.
    const qsizetype length = combined.size() - kChaChaPolyOverhead;
    const unsigned char* nonce = bytesOf(combined);
    const unsigned char* ciphertext = nonce + kChaChaPolyNonceSize;
    // The control call takes a mutable pointer but only reads the expected tag.
    auto* tag = const_cast<unsigned char*>(ciphertext + length);

    QByteArray plaintext(length, Qt::Uninitialized);
    const auto context = start(Direction::Open, key, nonce, associatedData);
    int written = 0;
    int finalWritten = 0;
    // The update call writes decrypted bytes before anything is verified. The expected tag must be
    // set before the final call, because that is where it is compared and a mismatch reported.
    if (!context ||
        EVP_CipherUpdate(context.get(), bytesOf(plaintext), &written, ciphertext, static_cast<int>(length)) !=
            1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, kChaChaPolyTagSize, tag) != 1 ||
        EVP_CipherFinal_ex(context.get(), bytesOf(plaintext) + written, &finalWritten) != 1 ||
        written + finalWritten != length) {
        // Never leave unauthenticated plaintext lying around.
        OPENSSL_cleanse(plaintext.data(), static_cast<size_t>(plaintext.size()));
        return std::nullopt;
    }
    return plaintext;
}

} // namespace tavrin::crypto
