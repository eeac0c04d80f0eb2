/*
 * Plays the client's side of TLS connections over loopback without finishing a handshake. A hello
 * is produced once in memory by OpenSSL, then sent as plain bytes by raw non-blocking sockets. The
 * flood holds one socket per slot and replaces those the listener has closed each time it is told
 * to keep up, so the test sets its pace.
 */
#include "support/LoopbackHellos.h"

#include "platform/net/io/TlsContext.h"

#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrin::test {

QByteArray clientHello(const net::TlsOptions& options) {
    auto created = net::io::TlsContext::create(options, net::io::TlsRole::Client);
    const auto* context = std::get_if<std::shared_ptr<const net::io::TlsContext>>(&created);
    if (context == nullptr) {
        ADD_FAILURE() << "no client context";
        return {};
    }
    SSL* ssl = SSL_new((*context)->handle());
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    // The SSL object owns both BIOs from here on, so they are not freed separately.
    SSL_set_bio(ssl, in, out);
    SSL_set_connect_state(ssl);
    SSL_do_handshake(ssl); // wants to read the answer, having written the hello
    char* bytes = nullptr;
    const long size = BIO_get_mem_data(out, &bytes);
    // The bytes belong to the memory BIO, which SSL_free releases, so they are copied first.
    QByteArray hello(bytes, static_cast<qsizetype>(size));
    SSL_free(ssl);
    return hello;
}

LoopbackSocket::LoopbackSocket(const char* from, std::uint16_t port, const QByteArray& firstBytes)
    : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    const int result = ::connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote);
    // A non-blocking connect normally returns -1 with EINPROGRESS while the handshake of TCP goes
    // on.
    EXPECT_TRUE(result == 0 || errno == EINPROGRESS);
    if (!firstBytes.isEmpty()) {
        // A listener that has gone refuses it: then it counts as closed at once.
        pollfd writable{fd_, POLLOUT, 0};
        // Waits up to 10 s for the connection to be settled, since bytes sent earlier would not go
        // out. A refused connection also ends the wait, as poll reports errors too.
        EXPECT_EQ(::poll(&writable, 1, 10'000), 1);
        ::send(fd_, firstBytes.constData(), static_cast<std::size_t>(firstBytes.size()), MSG_NOSIGNAL);
    }
}

LoopbackSocket::~LoopbackSocket() {
    ::close(fd_);
}

bool LoopbackSocket::closedByListener() const {
    char answer[4096];
    for (;;) {
        // Drains what has arrived before judging: 0 is an orderly end, EAGAIN means open but
        // quiet, and another error such as a reset counts as closed.
        const auto read = ::recv(fd_, answer, sizeof answer, MSG_DONTWAIT);
        if (read > 0) {
            continue;
        }
        return read == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
}

std::vector<std::string> loopbackAddresses(int first, int count) {
    std::vector<std::string> addresses;
    for (int host = first; host < first + count; ++host) {
        addresses.push_back("127.0.0." + std::to_string(host));
    }
    return addresses;
}

HelloFlood::HelloFlood(const FloodShape& shape, std::uint16_t port, QByteArray hello)
    : port_(port), hello_(std::move(hello)) {
    // Two addresses with three connections each make six slots.
    for (const std::string& address : shape.from) {
        for (int i = 0; i < shape.perAddress; ++i) {
            slots_.push_back(Slot{address, std::make_unique<LoopbackSocket>(address.c_str(), port_, hello_)});
        }
    }
}

void HelloFlood::keepUp() {
    for (Slot& slot : slots_) {
        if (slot.socket->closedByListener()) {
            // The new connection is opened before the assignment destroys the old one. One that is
            // closed again at once waits for the next call.
            slot.socket = std::make_unique<LoopbackSocket>(slot.from.c_str(), port_, hello_);
            ++reopened_;
        }
    }
}

} // namespace tavrin::test
