#include "platform/net/io/TlsSession.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

namespace tavrin::net::io {

struct TlsSession::Callbacks {
    static const BIO_METHOD* bioMethod() {
        // Made once and never changed; OpenSSL keeps a pointer to it in every BIO.
        static BIO_METHOD* const method = [] {
            BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tavrin-tls-buffers");
            BIO_meth_set_read(m, &Callbacks::bioRead);
            BIO_meth_set_write(m, &Callbacks::bioWrite);
            BIO_meth_set_ctrl(m, &Callbacks::bioControl);
            return m;
        }();
        return method;
    }

    static int bioRead(BIO* bio, char* data, int size) {
        auto* self = static_cast<TlsSession*>(BIO_get_data(bio));
        BIO_clear_retry_flags(bio);
        const std::size_t available = self->inputEnd_ - self->inputBegin_;
        if (available == 0) {
            if (self->inputEnded_) {
                return 0;
            }
            BIO_set_retry_read(bio);
            return -1;
        }
        const std::size_t count = std::min(available, static_cast<std::size_t>(size));
        std::memcpy(data, self->input_.data() + self->inputBegin_, count);
        self->inputBegin_ += count;
        return static_cast<int>(count);
    }

    static int bioWrite(BIO* bio, const char* data, int size) {
        auto* self = static_cast<TlsSession*>(BIO_get_data(bio));
        BIO_clear_retry_flags(bio);
        self->output_.append(data, static_cast<std::size_t>(size));
        return size;
    }

    static long bioControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

    static void onInfo(const SSL* ssl, int where, int value) {
        if ((where & SSL_CB_ALERT) == 0 || (value >> 8) != SSL3_AL_FATAL) {
            return;
        }
        auto* self = static_cast<TlsSession*>(SSL_get_app_data(ssl));
        if (!self->fatalAlert_) {
            self->fatalAlert_ = value & 0xff;
        }
    }
};

std::variant<std::unique_ptr<TlsSession>, Error>
TlsSession::create(std::shared_ptr<const TlsContext> context) {
    ERR_clear_error();
    std::unique_ptr<TlsSession> session(new TlsSession(std::move(context)));
    if (session->ssl_ == nullptr) {
        return tlsErrorFromQueue();
    }
    return session;
}

TlsSession::TlsSession(std::shared_ptr<const TlsContext> context) : context_(std::move(context)) {
    ssl_ = SSL_new(context_->handle());
    BIO* bio = ssl_ != nullptr ? BIO_new(Callbacks::bioMethod()) : nullptr;
    if (bio == nullptr) {
        SSL_free(ssl_);
        ssl_ = nullptr;
        return;
    }
    BIO_set_data(bio, this);
    BIO_set_init(bio, 1);
    SSL_set_bio(ssl_, bio, bio);
    SSL_set_app_data(ssl_, this);
    SSL_set_info_callback(ssl_, &Callbacks::onInfo);
    if (context_->role() == TlsRole::Client) {
        SSL_set_connect_state(ssl_);
    } else {
        SSL_set_accept_state(ssl_);
    }
}

TlsSession::~TlsSession() {
    SSL_free(ssl_);
}

TlsSession::Status TlsSession::handshake() {
    ERR_clear_error();
    const int result = SSL_do_handshake(ssl_);
    if (result == 1) {
        return Status::Done;
    }
    const Status status = classify(result);
    if (status == Status::Closed) {
        error_ = {Error::Domain::Posix, ECONNRESET};
        return Status::Failed;
    }
    return status;
}

TlsSession::ReadResult TlsSession::read(char* destination, std::size_t size) {
    ERR_clear_error();
    std::size_t bytes = 0;
    const int result = SSL_read_ex(ssl_, destination, size, &bytes);
    if (result == 1) {
        return {bytes, Status::Done};
    }
    return {0, classify(result)};
}

bool TlsSession::write(const char* data, std::size_t size) {
    if (size == 0) {
        return true;
    }
    ERR_clear_error();
    std::size_t written = 0;
    // The output buffer never fills, so OpenSSL takes everything in one call.
    if (SSL_write_ex(ssl_, data, size, &written) == 1 && written == size) {
        return true;
    }
    if (classify(0) != Status::Failed) {
        error_ = tlsErrorFromQueue();
    }
    return false;
}

void TlsSession::close() {
    ERR_clear_error();
    SSL_shutdown(ssl_);
}

char* TlsSession::inputSpace(std::size_t size) {
    if (inputBegin_ == inputEnd_) {
        inputBegin_ = inputEnd_ = 0;
    }
    if (input_.size() - inputEnd_ < size && inputBegin_ > 0) {
        std::memmove(input_.data(), input_.data() + inputBegin_, inputEnd_ - inputBegin_);
        inputEnd_ -= inputBegin_;
        inputBegin_ = 0;
    }
    if (input_.size() - inputEnd_ < size) {
        input_.resize(inputEnd_ + size);
    }
    return input_.data() + inputEnd_;
}

void TlsSession::commitInput(std::size_t size) {
    inputEnd_ = std::min(inputEnd_ + size, input_.size());
}

void TlsSession::takeOutput(std::string& into) {
    into.clear();
    into.swap(output_);
}

TlsMetadata TlsSession::metadata() const {
    TlsMetadata metadata;
    if (const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl_)) {
        metadata.cipherSuite = SSL_CIPHER_get_protocol_id(cipher);
    }
    const unsigned char* protocol = nullptr;
    unsigned int length = 0;
    SSL_get0_alpn_selected(ssl_, &protocol, &length);
    if (protocol != nullptr && length > 0) {
        metadata.applicationProtocol = QByteArray(reinterpret_cast<const char*>(protocol), length);
    }
    return metadata;
}

TlsSession::Status TlsSession::classify(int result) {
    switch (SSL_get_error(ssl_, result)) {
    case SSL_ERROR_WANT_READ:
        return Status::NeedInput;
    case SSL_ERROR_ZERO_RETURN:
        return Status::Closed;
    default:
        break;
    }
    if (fatalAlert_) {
        error_ = {Error::Domain::Tls, *fatalAlert_};
        return Status::Failed;
    }
    // A TCP end without close_notify: OpenSSL calls it an unexpected EOF.
    if (inputEnded_ && inputBegin_ == inputEnd_) {
        return Status::Closed;
    }
    error_ = tlsErrorFromQueue();
    return Status::Failed;
}

} // namespace tavrin::net::io
