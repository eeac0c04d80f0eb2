/*
 * Runs connections and listeners against each other over loopback, checking byte order, end of
 * stream, back-pressure, cancellation, resets and the states reported. The parameterised tests run
 * once over plain TCP and once over TLS; the others fix one transport. Callbacks arrive through
 * the event loop, so a test starts its operations and then runs the loop until something a
 * callback recorded becomes true; what the callbacks capture by reference has to outlive that
 * wait. To show that something does not happen, a test runs the loop for a fixed time or waits for
 * a later event.
 */
#include "Loopback.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrin::net::test {
namespace {

// Byte i is seed + 7 * i, cut to one byte: seed 'a' gives 97, 104, 111 and so on. As 7 and 256
// share no factor, the sequence repeats only after 256 bytes, so data lost or shifted by fewer
// bytes than that shows in a comparison. The loop writes every byte, which is why the array may
// start uninitialised.
QByteArray pattern(qsizetype size, char seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(seed + i * 7);
    }
    return bytes;
}

// Behaviour that must hold alike over plain TCP and TLS.
class EveryTransport : public LoopbackTest, public ::testing::WithParamInterface<Transport> {};

TEST_P(EveryTransport, ExchangesBytesBothWays) {
    auto pair = connectedPair(parametersFor(GetParam()));
    sendAll(*pair->client->connection, QByteArrayLiteral("ping"));
    EXPECT_EQ(receive(*pair->server().connection, 4).data, QByteArrayLiteral("ping"));
    sendAll(*pair->server().connection, QByteArrayLiteral("pong!"));
    EXPECT_EQ(receive(*pair->client->connection, 5).data, QByteArrayLiteral("pong!"));
    // TLS metadata must be present over TLS and absent over plain TCP, which also proves that the
    // parameter really selected the transport.
    EXPECT_EQ(pair->client->connection->tlsMetadata().has_value(), GetParam() == Transport::Tls);
}

TEST_P(EveryTransport, CancelAfterSendDeliversTheBytesThenEndOfStream) {
    auto pair = connectedPair(parametersFor(GetParam()));
    Received first;
    Received second;
    pair->server().connection->receive(1, recordReceive(first));
    // Cancel follows without waiting for the send to complete, so the byte may still be queued at
    // that moment. Cancelling has to let it go out before closing.
    pair->client->connection->send(QByteArrayLiteral("R"), nullptr);
    pair->client->connection->cancel();
    ASSERT_TRUE(runEventLoopUntil([&] { return first.done; }));
    // Asked for only after the byte was taken, so nothing but the end is left. It must complete
    // empty, with the end-of-stream flag and without an error.
    pair->server().connection->receive(1, recordReceive(second));
    ASSERT_TRUE(runEventLoopUntil([&] { return second.done; }));

    EXPECT_EQ(first.data, QByteArrayLiteral("R"));
    EXPECT_EQ(first.error, std::nullopt);
    EXPECT_TRUE(second.data.isEmpty());
    EXPECT_TRUE(second.endOfStream);
    EXPECT_EQ(second.error, std::nullopt) << "a reset instead of an orderly end";
    EXPECT_TRUE(waitFor(*pair->client, Connection::State::Cancelled));
    // An orderly close by the peer is not a failure of this side's connection.
    EXPECT_FALSE(pair->server().reached(Connection::State::Failed));
}

TEST_P(EveryTransport, ExactReadOfBytesArrivingInManySegmentsCompletesOnce) {
    auto pair = connectedPair(parametersFor(GetParam()));
    const QByteArray whole = pattern(40 * 1000, 'a');
    int completions = 0;
    Received received;
    // The wrapper counts calls as well as recording them, so a receive that completed once for
    // each segment would show as a count above 1.
    pair->server().connection->receive(
        static_cast<std::size_t>(whole.size()),
        [&, record = recordReceive(received)](QByteArray data, bool end, std::optional<Error> error) {
            ++completions;
            record(std::move(data), end, error);
        });
    // One piece at a time, each sent (and so its own segment, with no-delay) before the next.
    for (qsizetype at = 0; at < whole.size(); at += 1000) {
        sendAll(*pair->client->connection, whole.mid(at, 1000));
        // After each of the first 39 pieces at most 39,000 of the 40,000 bytes are there, so the
        // receive must still be pending. The last piece is left out because it may complete the
        // receive while it is being sent.
        if (at + 1000 < whole.size()) {
            EXPECT_FALSE(received.done) << "completed after " << at + 1000 << " bytes";
        }
    }
    ASSERT_TRUE(runEventLoopUntil([&] { return received.done; }));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(received.data, whole);
    // An exact read that got all its bytes says nothing about the end; the client is still open
    // here.
    EXPECT_FALSE(received.endOfStream);
}

TEST_P(EveryTransport, OutstandingSendsGoOutWholeAndInOrder) {
    auto pair = connectedPair(parametersFor(GetParam()));
    // Tiny pieces queue behind big ones, so a send that overtakes a half-written neighbour, or a
    // piece cut short, would change the received stream.
    const std::vector<QByteArray> pieces = {pattern(300 * 1024, 'x'), pattern(1, 'y'),
                                            pattern(70 * 1024, 'z'), pattern(5, 'w')};
    std::vector<int> completed;
    QByteArray expected;
    for (int i = 0; i < static_cast<int>(pieces.size()); ++i) {
        expected += pieces[i];
        // The index is captured by value because the callback runs after its loop round has ended.
        pair->client->connection->send(pieces[i], [&completed, i](std::optional<Error> error) {
            EXPECT_EQ(error, std::nullopt);
            completed.push_back(i);
        });
    }
    // Compared as one stream, since the receiver sees no borders between sends.
    EXPECT_EQ(receive(*pair->server().connection, static_cast<std::size_t>(expected.size())).data, expected);
    ASSERT_TRUE(runEventLoopUntil([&] { return completed.size() == pieces.size(); }));
    EXPECT_EQ(completed, (std::vector<int>{0, 1, 2, 3}));
}

TEST_P(EveryTransport, ShortDataAtEndOfStreamIsReportedAsSuch) {
    auto pair = connectedPair(parametersFor(GetParam()));
    pair->client->connection->send(QByteArrayLiteral("abc"), nullptr);
    pair->client->connection->cancel();
    // Asks for 10 bytes when only 3 will come. The receive completes short, with data and the end
    // flag together, instead of waiting on or reporting an error.
    const Received received = receive(*pair->server().connection, 10);
    EXPECT_EQ(received.data, QByteArrayLiteral("abc"));
    EXPECT_TRUE(received.endOfStream);
    EXPECT_EQ(received.error, std::nullopt);
}

// The connection takes sends ahead of the kernel and reads ahead of the receives, both within limits: a
// peer that reads nothing holds the sender back, and what it then reads is all there and in order.
TEST_P(EveryTransport, APeerThatDoesNotReadHoldsTheSenderBack) {
    auto pair = connectedPair(parametersFor(GetParam()));
    // 256 pieces of 256 KiB make 64 MiB. While nobody reads, fewer than half of the sends, 32 MiB,
    // may complete.
    constexpr int kPieces = 256;
    constexpr qsizetype kPieceSize = 256 * 1024;
    QByteArray expected;
    std::vector<int> completed;
    for (int i = 0; i < kPieces; ++i) {
        // The index runs from 0 to 255, so each piece gets a different seed and a swapped pair
        // would show.
        const QByteArray piece = pattern(kPieceSize, static_cast<char>(i));
        expected += piece;
        pair->client->connection->send(piece, [&completed, i](std::optional<Error> error) {
            EXPECT_EQ(error, std::nullopt);
            completed.push_back(i);
        });
    }
    // Nothing receives: the kernel's buffers, the read-ahead and the send buffer fill, then the sender
    // hears of no more progress.
    runEventLoopUntil([] { return false; }, 1.0);
    EXPECT_LT(completed.size(), static_cast<std::size_t>(kPieces / 2));

    EXPECT_EQ(receive(*pair->server().connection, static_cast<std::size_t>(expected.size())).data, expected);
    // Once the peer has read everything, each held-back send must still complete, and in the order
    // of sending.
    ASSERT_TRUE(runEventLoopUntil([&] { return completed.size() == kPieces; }));
    for (int i = 0; i < kPieces; ++i) {
        ASSERT_EQ(completed[i], i);
    }
}

// Reading stops once the read-ahead holds its limit (4 MiB) unused. It must go on for the receives that
// follow, whether they take a little at a time, making room again, or ask for more than is left: a
// receive of the whole limit after a byte was taken once stalled, the I/O side still counting that byte
// as unused.
TEST_P(EveryTransport, ReadingStoppedAtTheLimitGoesOnForTheReceivesThatFollow) {
    constexpr std::size_t kLimit = 4 * 1024 * 1024;
    // The first run takes 64 KiB at a time. The second empties a full read-ahead exactly with 1
    // and then 4 MiB - 1 bytes before asking for 4 MiB more. In the third, taking one byte leaves
    // 4 MiB - 1 unused, so a receive of 4 MiB can finish only if reading starts again.
    const std::vector<std::vector<std::size_t>> receiveSizes = {{64 * 1024}, {1, kLimit - 1, kLimit}, {1, kLimit}};
    for (const std::vector<std::size_t>& sizes : receiveSizes) {
        auto pair = connectedPair(parametersFor(GetParam()));
        // At 12 MiB, three times the limit, the data cannot be held in the read-ahead at once, so
        // reading has to resume for the test to finish.
        const QByteArray whole = pattern(static_cast<qsizetype>(3 * kLimit), static_cast<char>(sizes.size()));
        // The counter belongs to the fixture's network and keeps growing over the rounds of this
        // loop, so only the difference counts.
        const std::uint64_t deliveredBefore = network_.deliveryStats().bytes();
        for (qsizetype at = 0; at < whole.size(); at += 256 * 1024) {
            pair->client->connection->send(whole.mid(at, 256 * 1024), nullptr);
        }
        // Nothing receives meanwhile: the read-ahead fills up and reading stops.
        ASSERT_TRUE(runEventLoopUntil(
            [&] { return network_.deliveryStats().bytes() - deliveredBefore >= std::uint64_t{kLimit}; }));

        QByteArray received;
        for (std::size_t i = 0; received.size() < whole.size(); ++i) {
            // Past the end of the list the last size repeats, and the final receive is cut to what
            // remains. With {1, kLimit} the sizes are 1, 4 MiB, 4 MiB and 4 MiB - 1.
            const std::size_t size = std::min(sizes[std::min(i, sizes.size() - 1)],
                                              static_cast<std::size_t>(whole.size() - received.size()));
            const Received piece = receive(*pair->server().connection, size);
            // Must stop the test: an empty receive would leave the loop condition as it was, and
            // the loop would not end.
            ASSERT_EQ(piece.data.size(), static_cast<qsizetype>(size)) << "receive " << i << " of " << size;
            received += piece.data;
        }
        EXPECT_EQ(received, whole);
    }
}

// Receives served out of one larger piece read ahead may share its bytes: each must hold exactly its part
// of the stream, and what a receiver does to its bytes must never show in another receiver's.
TEST_P(EveryTransport, ReceivesServedFromOneReadAheadPieceStayApart) {
    auto pair = connectedPair(parametersFor(GetParam()));
    Connection& server = *pair->server().connection;
    constexpr int kParts = 12;
    // The six sizes are used twice over the twelve parts. With the leading byte that makes 377,037
    // bytes, well below the 4 MiB limit, so everything can be read ahead before the parts are
    // asked for.
    const std::vector<qsizetype> sizes = {64 * 1024, 16 * 1024, 100, 40 * 1024, 64 * 1024 + 1, 1};
    QByteArray whole = pattern(1, 'h');
    std::vector<QByteArray> expected;
    for (int i = 0; i < kParts; ++i) {
        expected.push_back(pattern(sizes[static_cast<std::size_t>(i) % sizes.size()], static_cast<char>(i * 13)));
        whole += expected.back();
    }
    // Taken before the send, so that the first byte, received separately, is part of the total
    // that the wait below compares with the whole size.
    const std::uint64_t deliveredBefore = network_.deliveryStats().bytes();
    sendAll(*pair->client->connection, whole);
    EXPECT_EQ(receive(server, 1).data, whole.left(1));
    // What followed the first byte is read ahead meanwhile, and then served to all the receives in one turn.
    ASSERT_TRUE(runEventLoopUntil([&] {
        return network_.deliveryStats().bytes() - deliveredBefore == static_cast<std::uint64_t>(whole.size());
    }));

    std::vector<QByteArray> parts;
    for (int i = 0; i < kParts; ++i) {
        server.receive(static_cast<std::size_t>(expected[static_cast<std::size_t>(i)].size()),
                       [&, i](QByteArray data, bool, std::optional<Error> error) {
                           EXPECT_EQ(error, std::nullopt);
                           // Checked on arrival, which catches damage done by the callbacks of
                           // earlier parts.
                           EXPECT_EQ(data, expected[static_cast<std::size_t>(i)]) << "part " << i;
                           // Odd parts are altered and even ones kept as they came, so each
                           // changed part has untouched neighbours in the stream.
                           if (i % 2 == 1) {
                               // Written over, grown at both ends, shrunk.
                               data.fill('!');
                               data.append("tail");
                               data.prepend("head");
                               data.chop(2);
                           }
                           // Parts are stored in the order of completion, so the check by index
                           // below also needs the receives to complete in the order they were
                           // made.
                           parts.push_back(std::move(data));
                       });
    }
    ASSERT_TRUE(runEventLoopUntil([&] { return parts.size() == kParts; }));
    // The second look at the even parts catches what the first could not: a later callback writing
    // into bytes that an earlier receiver still holds.
    for (int i = 0; i < kParts; i += 2) {
        EXPECT_EQ(parts[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)]) << "part " << i;
    }
}

// A send that waits for room in the kernel's buffer must not hold up the other direction, and once the
// peer reads, big and small pieces (small ones go out gathered) arrive whole and in order.
TEST_P(EveryTransport, ReceivesGoOnWhileASendWaitsForRoom) {
    auto pair = connectedPair(parametersFor(GetParam()));
    constexpr int kPieces = 256;
    QByteArray expected;
    std::vector<int> completed;
    for (int i = 0; i < kPieces; ++i) {
        // Every fourth piece is 1 MiB, 64 MiB in all; the others have 100 to 700 bytes.
        const QByteArray piece = pattern(i % 4 == 0 ? 1024 * 1024 : 100 * (i % 7 + 1), static_cast<char>(i));
        expected += piece;
        pair->client->connection->send(piece, [&completed, i](std::optional<Error> error) {
            EXPECT_EQ(error, std::nullopt);
            completed.push_back(i);
        });
    }
    runEventLoopUntil([] { return false; }, 0.5);
    // A precondition for the rest: if all sends had completed, there would be no waiting send for
    // the other direction to get past.
    ASSERT_LT(completed.size(), static_cast<std::size_t>(kPieces)) << "the sender never waited for room";

    // More than once: each receive waits for the socket anew while the send still waits for room.
    for (const QByteArray& message : {QByteArrayLiteral("meanwhile"), QByteArrayLiteral("and again")}) {
        sendAll(*pair->server().connection, message);
        EXPECT_EQ(receive(*pair->client->connection, static_cast<std::size_t>(message.size())).data, message);
    }
    // Sends are still outstanding, so the two messages came through during the wait for room and
    // not after it.
    EXPECT_LT(completed.size(), static_cast<std::size_t>(kPieces));

    EXPECT_EQ(receive(*pair->server().connection, static_cast<std::size_t>(expected.size())).data, expected);
    ASSERT_TRUE(runEventLoopUntil([&] { return completed.size() == kPieces; }));
    for (int i = 0; i < kPieces; ++i) {
        ASSERT_EQ(completed[i], i);
    }
}

// Each test of the suite runs once per value listed here.
INSTANTIATE_TEST_SUITE_P(Net, EveryTransport, ::testing::Values(Transport::Tcp, Transport::Tls),
                         transportName);

using ConnectionTest = LoopbackTest;

TEST_F(ConnectionTest, CallbacksNeverRunInsideTheCallThatCausedThem) {
    auto pair = connectedPair(Parameters::tcp());
    bool sent = false;
    bool received = false;
    pair->client->connection->send(QByteArrayLiteral("x"), [&](std::optional<Error>) { sent = true; });
    // A receive of zero bytes needs no data and could be answered at once, yet its callback has to
    // wait for the event loop like any other.
    pair->server().connection->receive(0, [&](QByteArray, bool, std::optional<Error>) { received = true; });
    // The loop has not run since the two calls, so a flag already set would mean a callback ran
    // inside the call. The check after cancel works the same way for state changes.
    EXPECT_FALSE(sent);
    EXPECT_FALSE(received);
    pair->client->connection->cancel();
    EXPECT_FALSE(pair->client->reached(Connection::State::Cancelled));
    EXPECT_TRUE(runEventLoopUntil([&] { return sent && received; }));
    EXPECT_TRUE(waitFor(*pair->client, Connection::State::Cancelled));
}

TEST_F(ConnectionTest, SendsAndReceivesMadeBeforeReadyWaitForIt) {
    // Declared before the listener, so it is destroyed after it; the listener adds to it while the
    // loop runs.
    std::vector<std::unique_ptr<Peer>> accepted;
    auto listener = listen(tlsParameters(), accepted);
    auto client = dialLoopback(listener->port(), tlsParameters());
    Received reply;
    // The event loop has not run since dialling, so both calls are made before the client has
    // reported ready. Over TLS the bytes also have to wait for the handshake.
    client->connection->send(QByteArrayLiteral("early"), nullptr);
    client->connection->receive(2, recordReceive(reply));
    ASSERT_TRUE(runEventLoopUntil([&] { return !accepted.empty(); }));
    EXPECT_EQ(receive(*accepted.front()->connection, 5).data, QByteArrayLiteral("early"));
    accepted.front()->connection->send(QByteArrayLiteral("ok"), nullptr);
    ASSERT_TRUE(runEventLoopUntil([&] { return reply.done; }));
    EXPECT_EQ(reply.data, QByteArrayLiteral("ok"));
}

// A send made before the connection is ready is not taken until it is: one that never gets there hears
// of no success, and of its cancellation once the caller gives up.
TEST_F(ConnectionTest, SendsMadeBeforeAConnectionThatNeverBecomesReadyDoNotComplete) {
    std::vector<std::unique_ptr<Peer>> accepted;
    auto listener = listen(Parameters::tcp(), accepted);
    // Read while the listener exists. Once it is released nobody listens on the port, so the
    // client ends up in Waiting and not in Ready.
    const std::uint16_t port = listener->port();
    listener.reset();
    auto client = dialLoopback(port, Parameters::tcp());
    // The outer optional tells whether the callback ran, the inner one whether it carried an
    // error. Empty means not called yet; holding an empty one means success.
    std::optional<std::optional<Error>> small;
    std::optional<std::optional<Error>> large;
    client->connection->send(QByteArrayLiteral("early"), recordSend(small));
    client->connection->send(pattern(2 * 1024 * 1024, 'e'), recordSend(large));
    ASSERT_TRUE(waitFor(*client, Connection::State::Waiting));
    // Gives a wrongly reported success time to arrive before the checks.
    runEventLoopUntil([] { return false; }, 0.2);
    EXPECT_FALSE(small.has_value());
    EXPECT_FALSE(large.has_value());

    client->connection->cancel();
    ASSERT_TRUE(runEventLoopUntil([&] { return small.has_value() && large.has_value(); }));
    // Cancelling does not drop the queued sends silently: each still gets its callback, with
    // ECANCELED.
    EXPECT_EQ(*small, (Error{Error::Domain::Posix, ECANCELED}));
    EXPECT_EQ(*large, (Error{Error::Domain::Posix, ECANCELED}));
}

TEST_F(ConnectionTest, StatesOfAnOrdinaryLife) {
    auto pair = connectedPair(Parameters::tcp());
    pair->client->connection->cancel();
    // A second cancel must change nothing; the list below expects Cancelled just once.
    pair->client->connection->cancel();
    EXPECT_TRUE(waitFor(*pair->client, Connection::State::Cancelled));
    std::optional<std::optional<Error>> lateSend;
    // A send on a cancelled connection is still answered through its callback, with an error, so a
    // caller waiting for completion is not left hanging.
    pair->client->connection->send(QByteArrayLiteral("late"), recordSend(lateSend));
    ASSERT_TRUE(runEventLoopUntil([&] { return lateSend.has_value(); }));

    EXPECT_EQ(pair->client->states,
              (std::vector<Connection::State>{Connection::State::Preparing, Connection::State::Ready,
                                              Connection::State::Cancelled}));
    EXPECT_EQ(*lateSend, (Error{Error::Domain::Posix, ECANCELED}));
}

// The I/O thread posts whatever it has for the client before the FIN that ends the server's receive, so
// by then any late callback would already have run.
TEST_F(ConnectionTest, ReleasedConnectionGetsNoCallbacksAndStillClosesGracefully) {
    auto pair = connectedPair(Parameters::tcp());
    int calls = 0;
    // Set once the pair is connected, so from here any call to it counts as one too many.
    pair->client->connection->setStateHandler([&](Connection::State, std::optional<Error>) { ++calls; });
    pair->client->connection->receive(1, [&](QByteArray, bool, std::optional<Error>) { ++calls; });
    // Destroys the connection while a receive is pending and a handler is set. Neither may be
    // called afterwards, not even to report a cancellation.
    pair->client->connection.reset();

    const Received end = receive(*pair->server().connection, 1);
    EXPECT_TRUE(end.endOfStream);
    // No error means the server saw an orderly end and not a reset, although the client never
    // called cancel.
    EXPECT_EQ(end.error, std::nullopt);
    EXPECT_EQ(calls, 0);
}

TEST_F(ConnectionTest, RemovingTheStateHandlerSilencesLaterStates) {
    auto pair = connectedPair(Parameters::tcp());
    int states = 0;
    pair->client->connection->setStateHandler([&](Connection::State, std::optional<Error>) { ++states; });
    // Removed before the cancel, so the Cancelled state has no handler to go to.
    pair->client->connection->setStateHandler(nullptr);
    Received pending;
    pair->client->connection->receive(1, recordReceive(pending));
    pair->client->connection->cancel();

    // Doubles as the wait: the client's own callbacks are posted before its close reaches the
    // server, so the checks below need no further run of the loop.
    EXPECT_TRUE(receive(*pair->server().connection, 1).endOfStream);
    EXPECT_EQ(states, 0);
    EXPECT_TRUE(pending.done);
    // Removing the state handler silences states only. The pending receive must still complete,
    // here with ECANCELED.
    EXPECT_EQ(pending.error, (Error{Error::Domain::Posix, ECANCELED}));
}

TEST_F(ConnectionTest, RemoteEndpointsAreNormalised) {
    std::vector<std::unique_ptr<Peer>> accepted;
    auto listener = listen(Parameters::tcp(), accepted);
    const struct {
        const char* dialled;
        const char* seenByListener;
    } cases[] = {{"127.0.0.1", "127.0.0.1"}, {"::1", "::1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialled);
        const Host host = *Host::parse(QString::fromLatin1(c.dialled));
        auto client = dial(HostPort{host, listener->port()}, Parameters::tcp());
        ASSERT_TRUE(waitFor(*client, Connection::State::Ready));
        ASSERT_TRUE(runEventLoopUntil([&] { return !accepted.empty(); }));
        // The port is a filler: the client's own port is not known beforehand, so only the hosts
        // are compared.
        const Endpoint expected = HostPort{*Host::parse(QString::fromLatin1(c.seenByListener)), 0};
        const HostPort* seen = accepted.back()->connection->remoteEndpoint()->hostPort();
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->host, expected.hostPort()->host);
        // Seen from the client, the remote endpoint is exactly what was dialled, port included.
        EXPECT_EQ(client->connection->remoteEndpoint(), Endpoint(HostPort{host, listener->port()}));
        // Without this the next round's wait for an accepted connection would end at once on the
        // old one.
        accepted.clear();
    }
}

TEST_F(ConnectionTest, HostNamesAreLookedUp) {
    std::vector<std::unique_ptr<Peer>> accepted;
    auto listener = listen(Parameters::tcp(), accepted);
    auto client =
        dial(HostPort{Host::named(QStringLiteral("localhost")), listener->port()}, Parameters::tcp());
    EXPECT_TRUE(waitFor(*client, Connection::State::Ready));
}

TEST_F(ConnectionTest, CancelledListenerLeavesAcceptedConnectionsWorkingAndRefusesNewOnes) {
    auto pair = connectedPair(Parameters::tcp());
    bool cancelled = false;
    pair->listener->setStateHandler([&](Listener::State state, std::optional<Error>) {
        cancelled = state == Listener::State::Cancelled;
    });
    // Cancelling stops the listening only; the connection it accepted earlier must go on carrying
    // data both ways.
    pair->listener->cancel();
    ASSERT_TRUE(runEventLoopUntil([&] { return cancelled; }));

    sendAll(*pair->client->connection, QByteArrayLiteral("still"));
    EXPECT_EQ(receive(*pair->server().connection, 5).data, QByteArrayLiteral("still"));
    sendAll(*pair->server().connection, QByteArrayLiteral("here"));
    EXPECT_EQ(receive(*pair->client->connection, 4).data, QByteArrayLiteral("here"));

    auto late = dialLoopback(pair->listener->port(), Parameters::tcp());
    // A refused dial goes to Waiting with the reason stored, not to Failed.
    ASSERT_TRUE(waitFor(*late, Connection::State::Waiting));
    EXPECT_EQ(late->error, (Error{Error::Domain::Posix, ECONNREFUSED}));
}

TEST_F(ConnectionTest, PortInUseIsReportedAtCreation) {
    std::vector<std::unique_ptr<Peer>> accepted;
    auto first = listen(Parameters::tcp(), accepted);
    // The result holds either a listener or an error, so a taken port is known as soon as create
    // returns, without running the event loop.
    auto second = Listener::create(network_, Parameters::tcp(), first->port());
    ASSERT_TRUE(std::holds_alternative<Error>(second));
    EXPECT_EQ(std::get<Error>(second), (Error{Error::Domain::Posix, EADDRINUSE}));
}

TEST_F(ConnectionTest, ResetByPeerFailsTheConnectionAndItsReceive) {
    std::vector<std::unique_ptr<Peer>> accepted;
    auto listener = listen(Parameters::tcp(), accepted);
    // A bare socket serves as the peer because cancelling or releasing a Connection ends the
    // stream in order, while this test needs a reset.
    const int raw = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(raw, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(listener->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(raw, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(runEventLoopUntil([&] { return !accepted.empty(); }));
    ASSERT_TRUE(waitFor(*accepted.front(), Connection::State::Ready));
    Received received;
    accepted.front()->connection->receive(1, recordReceive(received));

    // Lingering switched on with a time of zero makes close send a reset instead of the usual FIN.
    const linger abort{1, 0};
    setsockopt(raw, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(raw);

    ASSERT_TRUE(waitFor(*accepted.front(), Connection::State::Failed));
    EXPECT_EQ(accepted.front()->error, (Error{Error::Domain::Posix, ECONNRESET}));
    ASSERT_TRUE(runEventLoopUntil([&] { return received.done; }));
    EXPECT_EQ(received.error, (Error{Error::Domain::Posix, ECONNRESET}));

    std::optional<std::optional<Error>> lateSend;
    accepted.front()->connection->send(QByteArrayLiteral("x"), recordSend(lateSend));
    ASSERT_TRUE(runEventLoopUntil([&] { return lateSend.has_value(); }));
    // A send made after the failure reports the error that ended the connection, ECONNRESET, and
    // not ECANCELED as after a cancel.
    EXPECT_EQ(*lateSend, (Error{Error::Domain::Posix, ECONNRESET}));
}

} // namespace
} // namespace tavrin::net::test
