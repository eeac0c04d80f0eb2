/*
 * Gives tests real listeners and connections on the loopback address, and runs the event loop
 * until the callbacks they wait for have come. listen() and dial() install handlers that write
 * into Peer objects, connectedPair() joins the two, and receive() and sendAll() each wrap one
 * transfer and its wait. The handlers hold references to what they fill, so a recorder has to
 * outlive the connection or listener that reports to it. They also note their thread in one shared
 * counter, which TearDown expects to be zero.
 */
#pragma once

#include "platform/dnssd/InProcessRegistry.h"
#include "platform/net/Connection.h"
#include "platform/net/Listener.h"
#include "platform/net/Network.h"
#include "platform/runtime/MainThread.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace tavrin::net {

// gtest looks for PrintTo in the namespace of the printed type, so these overloads stand outside
// `test`. For a type with neither a PrintTo nor a stream operator, a failure would show raw bytes.
inline void PrintTo(const Error& error, std::ostream* out) {
    *out << error.description().toStdString();
}
inline void PrintTo(const Endpoint& endpoint, std::ostream* out) {
    *out << endpoint.description().toStdString();
}

// Without a default label the compiler can warn when a state is added and not named here; the "?"
// is reached only by a value outside the enumeration.
inline const char* name(Connection::State state) {
    switch (state) {
    case Connection::State::Preparing:
        return "preparing";
    case Connection::State::Ready:
        return "ready";
    case Connection::State::Waiting:
        return "waiting";
    case Connection::State::Failed:
        return "failed";
    case Connection::State::Cancelled:
        return "cancelled";
    }
    return "?";
}
inline void PrintTo(Connection::State state, std::ostream* out) {
    *out << name(state);
}

namespace test {

using tavrin::test::runEventLoopUntil;

enum class Transport { Tcp, Tls };

inline const QByteArray kKey = QByteArrayLiteral("0123456789abcdef0123456789abcdef");
inline const QByteArray kIdentity = QByteArrayLiteral("tavrin-vask-v1");

// The defaults are the same for every caller, so two ends made without arguments share key and
// identity. A test of a mismatch passes just the argument that should differ.
inline Parameters tlsParameters(std::uint16_t suite = cipher_suite::kPskWithAes128GcmSha256,
                                QByteArray key = kKey, QByteArray identity = kIdentity,
                                std::vector<QByteArray> protocols = {}) {
    auto parameters = Parameters::tls({suite, std::move(key), std::move(identity), std::move(protocols)});
    EXPECT_TRUE(parameters.has_value());
    // Sends small writes at once instead of holding them back to be joined with later ones, which
    // would add delays to tests that exchange a few bytes.
    parameters->setNoDelay(true);
    return *parameters;
}

inline Parameters parametersFor(Transport transport) {
    if (transport == Transport::Tls) {
        return tlsParameters();
    }
    Parameters parameters = Parameters::tcp();
    parameters.setNoDelay(true);
    return parameters;
}

// gtest accepts only letters, digits and underscores in the name of a parameterised test.
inline std::string transportName(const ::testing::TestParamInfo<Transport>& info) {
    return info.param == Transport::Tls ? "Tls" : "Tcp";
}

// Counts callbacks that ran off the main thread; every recorder below reports here.
struct ThreadCheck {
    int offMainThread = 0;
    void note() { offMainThread += onMainThread() ? 0 : 1; }
};

// Everything one connection reported.
struct Peer {
    std::unique_ptr<Connection> connection;
    std::vector<Connection::State> states;
    std::optional<Error> error;

    // Looks through the whole history and not just the latest state, so a wait still succeeds when
    // the connection passed through the state and moved on before the condition was checked.
    bool reached(Connection::State state) const {
        return std::find(states.begin(), states.end(), state) != states.end();
    }
};

struct Received {
    // Tells a completed receive from one still pending: without it, a completion with no data and
    // no error would look like a fresh object.
    bool done = false;
    QByteArray data;
    bool endOfStream = false;
    std::optional<Error> error;
};

// A network (with in-process discovery) and helpers to listen, dial and wait on loopback.
class LoopbackTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(threads_.offMainThread, 0) << "callbacks ran off the main thread"; }

    // A started listener on any port whose accepted connections are started and collected in `accepted`.
    std::unique_ptr<Listener> listen(const Parameters& parameters,
                                     std::vector<std::unique_ptr<Peer>>& accepted) {
        // Port 0 lets the system choose a free port; tests read it back with port() once listen()
        // has returned.
        auto created = Listener::create(network_, parameters, 0);
        EXPECT_TRUE(std::holds_alternative<std::unique_ptr<Listener>>(created));
        auto listener = std::get<std::unique_ptr<Listener>>(std::move(created));
        listener->setNewConnectionHandler([this, &accepted](std::unique_ptr<Connection> connection) {
            threads_.note();
            auto peer = std::make_unique<Peer>();
            peer->connection = std::move(connection);
            // Tracking comes before start() so that the first state is recorded too.
            track(*peer);
            peer->connection->start();
            // Moving the pointer leaves the Peer itself in place, so the reference held by its
            // state handler stays good as the vector grows.
            accepted.push_back(std::move(peer));
        });
        bool ready = false;
        listener->setStateHandler([this, &ready](Listener::State state, std::optional<Error>) {
            threads_.note();
            ready = ready || state == Listener::State::Ready;
        });
        listener->start();
        EXPECT_TRUE(runEventLoopUntil([&] { return ready; }));
        // The handler refers to the local `ready`, so it must be gone before this function
        // returns. Tests may then set their own.
        listener->setStateHandler(nullptr);
        return listener;
    }

    std::unique_ptr<Peer> dial(Endpoint endpoint, const Parameters& parameters) {
        auto peer = std::make_unique<Peer>();
        peer->connection = std::make_unique<Connection>(network_, std::move(endpoint), parameters);
        track(*peer);
        peer->connection->start();
        return peer;
    }

    std::unique_ptr<Peer> dialLoopback(std::uint16_t port, const Parameters& parameters) {
        return dial(HostPort{*IPv4Address::parse(QStringLiteral("127.0.0.1")), port}, parameters);
    }

    // The handler keeps the address of `peer`, which therefore must not be moved or copied
    // elsewhere while the connection can report.
    void track(Peer& peer) {
        peer.connection->setStateHandler([this, &peer](Connection::State state, std::optional<Error> error) {
            threads_.note();
            peer.states.push_back(state);
            // A later state without an error leaves the last error in place.
            if (error) {
                peer.error = error;
            }
        });
    }

    static bool waitFor(const Peer& peer, Connection::State state) {
        return runEventLoopUntil([&] { return peer.reached(state); });
    }

    // Dials a listener of the same parameters and waits until both ends are ready.
    struct Pair {
        std::unique_ptr<Listener> listener;
        std::vector<std::unique_ptr<Peer>> accepted;
        std::unique_ptr<Peer> client;
        // Valid only once a connection was accepted, which connectedPair() waits for.
        Peer& server() { return *accepted.front(); }
    };
    std::unique_ptr<Pair> connectedPair(const Parameters& parameters) {
        auto pair = std::make_unique<Pair>();
        pair->listener = listen(parameters, pair->accepted);
        pair->client = dialLoopback(pair->listener->port(), parameters);
        // The client can be ready before the listener has handed over its end, so both are
        // awaited. The check for an empty vector has to come before front().
        EXPECT_TRUE(runEventLoopUntil([&] {
            return pair->client->reached(Connection::State::Ready) && !pair->accepted.empty() &&
                   pair->accepted.front()->reached(Connection::State::Ready);
        }));
        return pair;
    }

    // The outer optional says whether the send completed, the inner one whether it failed. Success
    // is thus a filled outer with an empty inner optional, which is what sendAll() expects.
    Connection::SendCompletion recordSend(std::optional<std::optional<Error>>& outcome) {
        return [this, &outcome](std::optional<Error> error) {
            threads_.note();
            outcome = error;
        };
    }

    Connection::ReceiveCompletion recordReceive(Received& received) {
        return [this, &received](QByteArray data, bool endOfStream, std::optional<Error> error) {
            threads_.note();
            received = {true, std::move(data), endOfStream, error};
        };
    }

    Received receive(Connection& connection, std::size_t count) {
        Received received;
        connection.receive(count, recordReceive(received));
        EXPECT_TRUE(runEventLoopUntil([&] { return received.done; }));
        return received;
    }

    void sendAll(Connection& connection, const QByteArray& data) {
        std::optional<std::optional<Error>> outcome;
        connection.send(data, recordSend(outcome));
        // Guards the dereference below. ASSERT leaves only this helper, so the calling test goes
        // on after a failure.
        ASSERT_TRUE(runEventLoopUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(*outcome, std::nullopt);
    }

    ThreadCheck threads_;
    // Declared before the network that is given a pointer to it, so it is built first and
    // destroyed last.
    dnssd::InProcessRegistry registry_;
    Network network_{&registry_};
};

} // namespace test
} // namespace tavrin::net
