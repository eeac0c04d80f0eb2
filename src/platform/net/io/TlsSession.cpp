#include "platform/net/io/TlsSession.h"

#include "platform/net/io/Errors.h"

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <utility>

namespace tavrin::net::io {

namespace {

// Once the handshake is done, OpenSSL reads ahead up to this much ciphertext per system call, so a bulk
// transfer takes many records per read. The handshake itself reads with OpenSSL's default buffer of about
// one record, so a connection that never gets further holds little memory.
constexpr std::size_t kStreamReadBuffer = 256 * 1024;
// Plaintext per record, set so that the records of a write can be counted.
constexpr std::size_t kRecordPlaintext = 16 * 1024;

} // namespace

struct TlsSession::Callbacks {
    static const BIO_METHOD* bioMethod() {
        // Made once and never changed; OpenSSL keeps a pointer to it in every BIO.
        static BIO_METHOD* const method = [] {
            BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tavrin-tls-socket");
            BIO_meth_set_read(m, &Callbacks::bioRead);
            BIO_meth_set_write(m, &Callbacks::bioWrite);
            BIO_meth_set_ctrl(m, &Callbacks::bioControl);
            return m;
        }();
        return method;
    }

    // A TCP end reads as 0 bytes with no retry; OpenSSL then fails the call and classify() tells the end
    // from a fault. The end is not reported as BIO_eof(), which would make OpenSSL send an alert.
    static int bioRead(BIO* bio, char* data, int size) {
        auto* self = static_cast<TlsSession*>(BIO_get_data(bio));
        BIO_clear_retry_flags(bio);
        for (;;) {
            const ssize_t received = ::recv(self->descriptor_, data, static_cast<std::size_t>(size), 0);
            if (received > 0) {
                self->bytesReceived_ += static_cast<std::uint64_t>(received);
                return static_cast<int>(received);
            }
            if (received == 0) {
                self->peerEnded_ = true;
                return 0;
            }
            if (errno != EINTR) {
                return refused(bio, self, BIO_FLAGS_READ);
            }
        }
    }

    static int bioWrite(BIO* bio, const char* data, int size) {
        auto* self = static_cast<TlsSession*>(BIO_get_data(bio));
        BIO_clear_retry_flags(bio);
        self->hasSent_ = true;
        // No SIGPIPE for a peer that has gone: the write fails with EPIPE instead. While more records of the
        // same write follow, the kernel holds back a partly filled segment, so the records of one write go
        // out (and reach the peer's read) together rather than one system call's worth at a time.
        const int flags = MSG_NOSIGNAL | (self->recordsToSend_ > 1 ? MSG_MORE : 0);
        for (;;) {
            const ssize_t sent = ::send(self->descriptor_, data, static_cast<std::size_t>(size), flags);
            if (sent >= 0) {
                // OpenSSL hands over one record per call, and the rest of one cut short.
                if (sent == size && self->recordsToSend_ > 0) {
                    --self->recordsToSend_;
                }
                return static_cast<int>(sent);
            }
            if (errno != EINTR) {
                return refused(bio, self, BIO_FLAGS_WRITE);
            }
        }
    }

    // A system call that failed (errno set): OpenSSL retries it once the socket is ready in `direction`,
    // or the session fails with the socket's error.
    static int refused(BIO* bio, TlsSession* self, int direction) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            BIO_set_flags(bio, direction | BIO_FLAGS_SHOULD_RETRY);
        } else {
            self->socketError_ = errno;
        }
        return -1;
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

std::variant<std::unique_ptr<TlsSession>, Error> TlsSession::create(std::shared_ptr<const TlsContext> context,
                                                                    int descriptor) {
    ERR_clear_error();
    std::unique_ptr<TlsSession> session(new TlsSession(std::move(context), descriptor));
    if (session->ssl_ == nullptr) {
        return tlsErrorFromQueue();
    }
    return session;
}

TlsSession::TlsSession(std::shared_ptr<const TlsContext> context, int descriptor)
    : context_(std::move(context)), descriptor_(descriptor) {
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
    // A write that waits for room is retried with the same bytes, which need not stay where they were.
    SSL_set_mode(ssl_, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_set_max_send_fragment(ssl_, kRecordPlaintext);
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
        error_ = posixError(ECONNRESET);
        return Status::Failed;
    }
    return status;
}

TlsSession::ReadResult TlsSession::read(char* destination, std::size_t size) {
    growReadBuffer();
    ERR_clear_error();
    std::size_t bytes = 0;
    const int result = SSL_read_ex(ssl_, destination, size, &bytes);
    if (result == 1) {
        return {bytes, Status::Done};
    }
    return {0, classify(result)};
}

TlsSession::Status TlsSession::write(const char* data, std::size_t size) {
    if (size == 0) {
        return Status::Done;
    }
    if (!writeWaiting_) {
        recordsToSend_ = (size + kRecordPlaintext - 1) / kRecordPlaintext;
    }
    ERR_clear_error();
    std::size_t written = 0;
    // Without partial writes, success means all of it.
    const int result = SSL_write_ex(ssl_, data, size, &written);
    if (result == 1) {
        writeWaiting_ = false;
        if (std::exchange(recordsToSend_, 0) > 0) {
            // Fewer records than counted: the last went with MSG_MORE, so push it out now.
            const int off = 0;
            ::setsockopt(descriptor_, IPPROTO_TCP, TCP_CORK, &off, sizeof off);
        }
        return Status::Done;
    }
    const Status status = classify(result);
    writeWaiting_ = status == Status::WantWritable || status == Status::WantReadable;
    if (!writeWaiting_) {
        recordsToSend_ = 0;
    }
    if (status == Status::Closed) {
        // The peer's end does not stop our direction; what failed here is OpenSSL's to say.
        error_ = tlsErrorFromQueue();
        return Status::Failed;
    }
    return status;
}

TlsSession::Status TlsSession::close() {
    ERR_clear_error();
    const int result = SSL_shutdown(ssl_);
    if (result >= 0) {
        return Status::Done;
    }
    const Status status = classify(result);
    if (status == Status::WantReadable || status == Status::WantWritable) {
        return status;
    }
    // A session that cannot send close_notify (failed, or never set up) ends with the FIN alone; only a
    // socket that refused the alert is a failure of the close.
    if (socketError_) {
        error_ = posixError(*socketError_);
        return Status::Failed;
    }
    return Status::Done;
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
        return Status::WantReadable;
    case SSL_ERROR_WANT_WRITE:
        return Status::WantWritable;
    case SSL_ERROR_ZERO_RETURN:
        return Status::Closed;
    default:
        break;
    }
    if (fatalAlert_) {
        error_ = {Error::Domain::Tls, *fatalAlert_};
        return Status::Failed;
    }
    if (socketError_) {
        error_ = posixError(*socketError_);
        return Status::Failed;
    }
    // A TCP end without close_notify: OpenSSL calls it an unexpected EOF.
    if (peerEnded_) {
        return Status::Closed;
    }
    error_ = tlsErrorFromQueue();
    return Status::Failed;
}

// OpenSSL takes a new read buffer size when it makes its buffer anew, which it can only do once the buffer
// holds nothing unread; until then the stream reads with the handshake's smaller buffer.
void TlsSession::growReadBuffer() {
    if (readBufferGrown_ || !SSL_is_init_finished(ssl_)) {
        return;
    }
    SSL_set_default_read_buffer_len(ssl_, kStreamReadBuffer);
    readBufferGrown_ = SSL_free_buffers(ssl_) == 1;
}

} // namespace tavrin::net::io
