#include "Loopback.h"
#include "support/LoopbackHellos.h"
#include "platform/net/io/TlsContext.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrin::net::test {
namespace {

using TlsTest = LoopbackTest;

// A listener with `server` parameters dialled with `client` parameters, run until both ends settle.
struct Handshake {
    std::unique_ptr<Listener> listener;
    std::vector<std::unique_ptr<Peer>> accepted;
    std::unique_ptr<Peer> client;
    Peer& server() { return *accepted.front(); }
};

class TlsHandshakeTest : public LoopbackTest {
protected:
    static bool settled(const Peer& peer) {
        return peer.reached(Connection::State::Ready) || peer.reached(Connection::State::Failed);
    }

    std::unique_ptr<Handshake> handshake(const Parameters& server, const Parameters& client) {
        auto run = std::make_unique<Handshake>();
        run->listener = listen(server, run->accepted);
        run->client = dialLoopback(run->listener->port(), client);
        EXPECT_TRUE(runEventLoopUntil(
            [&] { return settled(*run->client) && !run->accepted.empty() && settled(run->server()); }));
        return run;
    }
};

std::string suiteName(const ::testing::TestParamInfo<std::uint16_t>& suite) {
    return suite.param == cipher_suite::kPskWithAes128GcmSha256 ? "AesGcm" : "ChaCha20Poly1305";
}

class CipherSuiteTest : public TlsHandshakeTest, public ::testing::WithParamInterface<std::uint16_t> {};

TEST_P(CipherSuiteTest, ClientAndListenerAgreeOnTheOneSuite) {
    const Parameters parameters = tlsParameters(GetParam());
    auto run = handshake(parameters, parameters);
    ASSERT_TRUE(run->client->reached(Connection::State::Ready));
    ASSERT_TRUE(run->server().reached(Connection::State::Ready));
    const TlsMetadata expected{GetParam(), std::nullopt};
    EXPECT_EQ(run->client->connection->tlsMetadata(), expected);
    EXPECT_EQ(run->server().connection->tlsMetadata(), expected);

    sendAll(*run->client->connection, QByteArrayLiteral("sealed"));
    EXPECT_EQ(receive(*run->server().connection, 6).data, QByteArrayLiteral("sealed"));
}

INSTANTIATE_TEST_SUITE_P(Net, CipherSuiteTest,
                         ::testing::Values(cipher_suite::kPskWithAes128GcmSha256,
                                           cipher_suite::kEcdhePskWithChaCha20Poly1305Sha256),
                         suiteName);

TEST_F(TlsHandshakeTest, WrongKeyFailsOnBothSides) {
    auto run = handshake(tlsParameters(), tlsParameters(cipher_suite::kPskWithAes128GcmSha256,
                                                        QByteArrayLiteral("another key")));
    // The server cannot authenticate the client's Finished: bad_record_mac, which it also tells the client.
    const Error badRecordMac{Error::Domain::Tls, 20};
    EXPECT_TRUE(run->client->reached(Connection::State::Failed));
    EXPECT_TRUE(run->server().reached(Connection::State::Failed));
    EXPECT_EQ(run->client->error, badRecordMac);
    EXPECT_EQ(run->server().error, badRecordMac);
    EXPECT_FALSE(run->client->reached(Connection::State::Ready));
    EXPECT_FALSE(run->server().reached(Connection::State::Ready));
}

TEST_F(TlsHandshakeTest, OtherIdentityIsRefused) {
    const struct {
        const char* name;
        QByteArray identity;
    } cases[] = {{"different", QByteArrayLiteral("tavrin-vask-pair-v1")},
                 {"prefix", QByteArrayLiteral("tavrin-vask")},
                 {"longer", QByteArrayLiteral("tavrin-vask-v1x")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = handshake(tlsParameters(),
                             tlsParameters(cipher_suite::kPskWithAes128GcmSha256, kKey, c.identity));
        const Error unknownIdentity{Error::Domain::Tls, 115};
        EXPECT_TRUE(run->server().reached(Connection::State::Failed));
        EXPECT_EQ(run->server().error, unknownIdentity);
        EXPECT_TRUE(run->client->reached(Connection::State::Failed));
        EXPECT_EQ(run->client->error, unknownIdentity);
    }
}

TEST_F(TlsHandshakeTest, SuitesMustMatch) {
    auto run = handshake(tlsParameters(cipher_suite::kPskWithAes128GcmSha256),
                         tlsParameters(cipher_suite::kEcdhePskWithChaCha20Poly1305Sha256));
    EXPECT_TRUE(run->client->reached(Connection::State::Failed));
    EXPECT_TRUE(run->server().reached(Connection::State::Failed));
    EXPECT_EQ(run->client->error->domain, Error::Domain::Tls);
}

TEST_F(TlsHandshakeTest, ServerPicksItsFirstPreferenceThatTheClientOffered) {
    using List = std::vector<QByteArray>;
    const QByteArray a = QByteArrayLiteral("tavrin-vask-file-v10");
    const QByteArray b = QByteArrayLiteral("tavrin-vask-file-v9");
    const QByteArray c = QByteArrayLiteral("tavrin-vask-photo-v1");
    const struct {
        const char* name;
        List server;
        List client;
        std::optional<QByteArray> expected;
    } cases[] = {
        {"server order wins", {b, a}, {a, b}, b},         {"only common entry", {c, b}, {a, b}, b},
        {"nothing in common", {c}, {a, b}, std::nullopt}, {"client offers nothing", {a}, {}, std::nullopt},
        {"server has no list", {}, {a}, std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::uint16_t suite = cipher_suite::kPskWithAes128GcmSha256;
        auto run = handshake(tlsParameters(suite, kKey, kIdentity, row.server),
                             tlsParameters(suite, kKey, kIdentity, row.client));
        ASSERT_TRUE(run->client->reached(Connection::State::Ready));
        ASSERT_TRUE(run->server().reached(Connection::State::Ready));
        EXPECT_EQ(run->client->connection->tlsMetadata()->applicationProtocol, row.expected);
        EXPECT_EQ(run->server().connection->tlsMetadata()->applicationProtocol, row.expected);
    }
}

TEST_F(TlsTest, PlainClientFailsAgainstATlsListener) {
    std::vector<std::unique_ptr<Peer>> accepted;
    auto listener = listen(tlsParameters(), accepted);
    auto client = dialLoopback(listener->port(), Parameters::tcp());
    ASSERT_TRUE(waitFor(*client, Connection::State::Ready));
    client->connection->send(QByteArrayLiteral("GET / HTTP/1.0\r\n\r\n"), nullptr);
    ASSERT_TRUE(runEventLoopUntil([&] { return !accepted.empty(); }));
    ASSERT_TRUE(waitFor(*accepted.front(), Connection::State::Failed));
    EXPECT_EQ(accepted.front()->error->domain, Error::Domain::Tls);
}

// A TLS client on a raw socket of its own, so that it can end the TCP connection anywhere, even inside a
// record.
class RawTlsClient {
public:
    explicit RawTlsClient(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
        auto created = io::TlsContext::create({cipher_suite::kPskWithAes128GcmSha256, kKey, kIdentity, {}},
                                              io::TlsRole::Client);
        context_ = std::get<std::shared_ptr<const io::TlsContext>>(std::move(created));
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(port);
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int result = ::connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote);
        EXPECT_TRUE(result == 0 || errno == EINPROGRESS);
        ssl_ = SSL_new(context_->handle());
        SSL_set_fd(ssl_, fd_);
    }
    ~RawTlsClient() {
        SSL_free(ssl_);
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    RawTlsClient(const RawTlsClient&) = delete;
    RawTlsClient& operator=(const RawTlsClient&) = delete;

    // One step of the handshake on the non-blocking socket; true once it is done.
    bool handshakeDone() { return SSL_connect(ssl_) == 1; }

    // The records that carry `plaintext`, as they would go to the socket.
    QByteArray seal(const QByteArray& plaintext) {
        BIO* memory = BIO_new(BIO_s_mem());
        SSL_set0_wbio(ssl_, memory);
        EXPECT_EQ(SSL_write(ssl_, plaintext.constData(), static_cast<int>(plaintext.size())),
                  plaintext.size());
        char* data = nullptr;
        const long size = BIO_get_mem_data(memory, &data);
        return QByteArray(data, static_cast<qsizetype>(size));
    }

    void sendRaw(const QByteArray& bytes) {
        EXPECT_EQ(::send(fd_, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL),
                  bytes.size());
    }
    void endWithoutCloseNotify() { ::shutdown(fd_, SHUT_WR); }
    void reset() {
        const linger abort{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(std::exchange(fd_, -1));
    }

private:
    std::shared_ptr<const io::TlsContext> context_;
    int fd_;
    SSL* ssl_ = nullptr;
};

// A TCP end without close_notify ends the stream, even inside a record (what came whole is delivered); a
// reset fails it.
TEST_F(TlsTest, APeerThatGoesAwayEndsOrFailsTheStreamWhereverItStops) {
    const QByteArray plaintext = QByteArrayLiteral("sealed bytes");
    struct Case {
        const char* name;
        qsizetype
            withheld; // bytes at the end of the record never sent, of 41 (5 header, 8 nonce, 12, 16 tag)
        bool reset;
        QByteArray data;
        bool endOfStream;
        std::optional<Error> error;
    };
    const Case cases[] = {
        {"end after a whole record", 0, false, plaintext, true, std::nullopt},
        {"end inside a record", 3, false, {}, true, std::nullopt},
        {"end inside a record's header", 39, false, {}, true, std::nullopt},
        {"reset inside a record", 3, true, {}, false, Error{Error::Domain::Posix, ECONNRESET}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<std::unique_ptr<Peer>> accepted;
        auto listener = listen(tlsParameters(), accepted);
        RawTlsClient client(listener->port());
        ASSERT_TRUE(runEventLoopUntil([&] {
            return client.handshakeDone() && !accepted.empty() &&
                   accepted.front()->reached(Connection::State::Ready);
        }));
        const QByteArray record = client.seal(plaintext);
        ASSERT_EQ(record.size(), 41);
        client.sendRaw(record.left(record.size() - row.withheld));
        row.reset ? client.reset() : client.endWithoutCloseNotify();

        const Received received = receive(*accepted.front()->connection, 64);
        EXPECT_EQ(received.data, row.data);
        EXPECT_EQ(received.endOfStream, row.endOfStream);
        EXPECT_EQ(received.error, row.error);
    }
}

using IdleSocket = tavrin::test::LoopbackSocket;

// The first byte of a TLS record that carries a handshake message.
const QByteArray kHelloBegun = QByteArrayLiteral("\x16");

// Beyond the eight places of one address, the rest wait, and each that has waited for as long as a
// handshake is idle takes the place of one that was.
TEST_F(TlsTest, ConnectionsBeyondTheHandshakeQuotaOfTheirAddressWaitForAPlace) {
    std::vector<std::unique_ptr<Peer>> accepted;
    auto listener = listen(tlsParameters(), accepted);
    std::vector<std::unique_ptr<IdleSocket>> flood;
    for (int i = 0; i < 20; ++i) {
        flood.push_back(std::make_unique<IdleSocket>("127.0.0.1", listener->port(), kHelloBegun));
    }
    const auto closed = [&] {
        return std::count_if(flood.begin(), flood.end(), [](const auto& s) { return s->closedByListener(); });
    };
    // Which of them keep the eight places depends on how far each got; never more than eight.
    ASSERT_TRUE(runEventLoopUntil([&] { return accepted.size() == 20 && closed() == 12; }))
        << accepted.size() << " handed over, " << closed() << " closed";

    const std::size_t handedOver = accepted.size();
    IdleSocket otherHost("127.0.0.2", listener->port(), kHelloBegun);
    EXPECT_EQ(std::count_if(accepted.begin(), accepted.end(),
                            [](const auto& peer) { return !peer->reached(Connection::State::Failed); }),
              8);
    ASSERT_TRUE(runEventLoopUntil([&] { return accepted.size() == handedOver + 1; }))
        << "another address still gets in";
    EXPECT_FALSE(otherHost.closedByListener());

    // Handshakes that end give their places back.
    flood.clear();
    auto client = dialLoopback(listener->port(), tlsParameters());
    ASSERT_TRUE(waitFor(*client, Connection::State::Ready));
}

// Connections that send nothing, more than an address may hold, from the address of the peer itself
// (another program on its host, or hosts behind one router) do not keep the peer's handshake out.
TEST_F(TlsTest, ConnectionsThatSendNothingDoNotKeepOutAPeerOfTheirAddress) {
    std::vector<std::unique_ptr<Peer>> accepted;
    auto listener = listen(tlsParameters(), accepted);
    std::vector<std::unique_ptr<IdleSocket>> idle;
    for (int i = 0; i < 20; ++i) {
        idle.push_back(std::make_unique<IdleSocket>("127.0.0.1", listener->port()));
    }
    auto client = dialLoopback(listener->port(), tlsParameters());
    EXPECT_TRUE(waitFor(*client, Connection::State::Ready));
}

// Hosts that have seen a real client's hello send it again and go silent once it is answered, each
// connection opened again as soon as it is closed: from many addresses, and from the client's own; the
// hello alone, or followed by more than the client sends (the start of a record never finished). The
// client still gets through, as a handshake it completes within a round trip of its answer, or one that
// only waits for its turn to be answered, is never given up for a hello that went no further.
TEST_F(TlsTest, AnsweredHellosReopenedAsFastAsTheyCloseDoNotKeepOutARealClient) {
    const tavrin::test::FloodShape floods[] = {
        {"19 addresses, 8 each", tavrin::test::loopbackAddresses(2, 19), 8},
        {"the client's own address, 20", {"127.0.0.1"}, 20},
    };
    const QByteArray hello = tavrin::test::clientHello(*tlsParameters().tlsOptions());
    ASSERT_FALSE(hello.isEmpty());
    const struct {
        const char* name;
        QByteArray bytes;
    } sent[] = {
        {"the hello", hello},
        {"the hello and more", hello + QByteArray("\x16\x03\x03\x40\x00", 5) + QByteArray(3000, 'x')},
    };
    for (const auto& [what, bytes] : sent) {
        for (const auto& flood : floods) {
            SCOPED_TRACE(what);
            SCOPED_TRACE(flood.name);
            std::vector<std::unique_ptr<Peer>> accepted;
            auto listener = listen(tlsParameters(), accepted);
            tavrin::test::HelloFlood hellos(flood, listener->port(), bytes);
            // In full swing first: every place taken and answered, the rest waiting.
            runEventLoopUntil([&] {
                hellos.keepUp();
                return false;
            }, 1.0);
            auto client = dialLoopback(listener->port(), tlsParameters());
            EXPECT_TRUE(runEventLoopUntil([&] {
                hellos.keepUp();
                return client->reached(Connection::State::Ready);
            })) << hellos.reopened() << " reopened";
        }
    }
}

} // namespace
} // namespace tavrin::net::test
