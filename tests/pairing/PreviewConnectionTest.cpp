// The held-cube preview stream: the 8-byte sample coding, the sealed samples between a sender and a
// receiver on the in-memory network, pacing, and what makes either end close.

#include "pairing/PreviewConnection.h"

#include "ProofFixture.h"
#include "platform/crypto/ChaChaPoly.h"
#include "support/MemoryNetwork.h"

#include <cmath>
#include <gtest/gtest.h>

namespace tavrin::pairing {
namespace {

// The id of 32 'k' bytes, the pose height of 200 and the pose fraction of 0 are the same in each
// sample built here, so a test can tell which of them survive the trip.
HeldPreview sample(double pull, double fraction, std::optional<double> width, std::optional<double> angle) {
    return HeldPreview{QByteArray(32, 'k'), pull, {200, 0}, fraction, width, angle};
}

TEST(PreviewSampleCoding, CodesAreFixedPointAndReadBackWithinTheirRanges) {
    struct Case {
        HeldPreview sent;
        QByteArray bytes; // hexadecimal
        double pull;
        double fraction;
        std::optional<double> width;
        std::optional<double> angle;
    };
    // The eight bytes are pull, pose height, then fraction, width and angle as two bytes each,
    // high byte first. In the first row, pull 0.5 * 255 = 127.5 rounds to 0x80, fraction (0.25 +
    // 2) * 1000 = 2250 is 0x08ca, width 120.37 is cut to 1203 tenths, 0x04b3, and angle 12.34 is
    // cut to 12.3, giving (12.3 + 180) * 10 + 1 = 1924, 0x0784. The added 1 keeps zero free to
    // mean no angle. Out-of-range values are clamped and NaN takes the lowest code.
    const Case cases[] = {
        {sample(0.5, 0.25, 120.37, 12.34), "80c808ca04b30784", 128 / 255.0, 0.25, 120.3, 12.3},
        {sample(1.4, 3, 5000, 0), "ffc80fa04e200709", 1, 2, 2000, 0},
        {sample(-1, -2.5, 0, -180), "00c8000000000001", 0, -2, std::nullopt, -180},
        {sample(std::nan(""), std::nan(""), 0.05, std::nan("")), "00c8000000000001", 0, -2, std::nullopt,
         -180},
        {sample(0, 0, std::nullopt, std::nullopt), "00c807d000000000", 0, 0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const QByteArray plain = encodePreviewSample(c.sent);
        EXPECT_EQ(plain.toHex(), c.bytes);
        // The id is not part of the eight bytes: the caller supplies it, so 'i' comes back
        // although 'k' was in the sample sent.
        const auto read = decodePreviewSample(plain, QByteArray(32, 'i'));
        ASSERT_TRUE(read) << c.bytes.constData();
        EXPECT_DOUBLE_EQ(read->pull, c.pull);
        EXPECT_NEAR(read->fraction, c.fraction, 1e-9);
        EXPECT_EQ(read->pose.height, 200);
        // The pose fraction is rebuilt from the sample's fraction, since the pose that was sent
        // held 0 there.
        EXPECT_EQ(read->pose.fraction, previewCoordinate(c.fraction));
        // Width has no separate code for zero: a width of 0, or of 0.05, which is less than a
        // tenth, is coded as 0 and reads back as no width.
        EXPECT_EQ(read->width.has_value(), c.width.has_value());
        if (c.width) {
            EXPECT_NEAR(*read->width, *c.width, 1e-9);
        }
        EXPECT_EQ(read->angle.has_value(), c.angle.has_value());
        if (c.angle) {
            EXPECT_NEAR(*read->angle, *c.angle, 1e-9);
        }
        EXPECT_EQ(read->id, QByteArray(32, 'i'));
    }
    // The decoder refuses bad input instead of clamping it. Fraction code 0x0fa1 is 4001, one
    // above the 4000 that stands for 2; angle code 0x0e12 is 3602, one above the 3601 that stands
    // for 180; and four bytes are too few.
    for (const char* refused : {"00000fa14e200000", "0000000000004e21", "0000000000000e12", "00000000"}) {
        EXPECT_FALSE(decodePreviewSample(QByteArray::fromHex(refused), {})) << refused;
    }
    // The highest codes are still accepted: 0x0fa0 is fraction 2, 0x4e20 is width 2000 and 0x0e11
    // is angle 180.
    EXPECT_TRUE(decodePreviewSample(QByteArray::fromHex("ff000fa04e200e11"), {}));
}

class PreviewConnectionTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    link::test::MemoryNetwork network{scheduler};
    testing::ProofPair keys; // the sender's preview key and the receiver's presence key
    std::shared_ptr<const crypto::X25519PrivateKey> senderKey =
        std::make_shared<const crypto::X25519PrivateKey>(testing::fixedKey(0x01));
    std::shared_ptr<const crypto::X25519PrivateKey> presenceKey =
        std::make_shared<const crypto::X25519PrivateKey>(testing::fixedKey(0x41));
    std::unique_ptr<link::LinkListener> listener;
    std::shared_ptr<link::LinkConnection> accepted;
    std::unique_ptr<PreviewReceiver> receiver;
    std::vector<HeldPreview> received;
    int receiverClosed = 0;

    void SetUp() override {
        listener = std::move(std::get<0>(network.makeListener(link::TlsSettings{}, 0)));
        listener->setConnectionHandler([this](std::shared_ptr<link::LinkConnection> connection) {
            // A copy is kept before the connection moves into the receiver, so a test can write
            // back to the sender. Each new connection also replaces the previous receiver.
            accepted = connection;
            receiver = std::make_unique<PreviewReceiver>(std::move(connection), presenceKey);
            receiver->onSample = [this](const HeldPreview& sample) { received.push_back(sample); };
            receiver->onClose = [this] { ++receiverClosed; };
            receiver->start();
        });
        listener->start();
        // Lets the listener's start take effect, because route() dereferences its port.
        scheduler.runDue();
    }
    net::Endpoint route() const {
        return net::HostPort{*net::Host::parse(QStringLiteral("127.0.0.1")), *listener->port()};
    }
};

TEST_F(PreviewConnectionTest, TheNewestSampleGoesOutAtMostOncePerPauseAndOnlyWhenItChanged) {
    auto sender = PreviewSender::open(network, scheduler, route(), senderKey, presenceKey->publicKeyRaw());
    ASSERT_TRUE(sender);
    int senderClosed = 0;
    sender->onClose = [&] { ++senderClosed; };
    sender->send(sample(0.5, 0.25, 120, 3)); // before the connection is ready
    // A sample given before the connection is ready is held back and follows the hello, so one
    // short step delivers both.
    scheduler.advance(0.001);
    ASSERT_EQ(received.size(), 1u) << "sent right after the hello";
    // The receiver takes the id from the public key in the hello; the sample's own 'k' id is lost.
    EXPECT_EQ(received[0].id, senderKey->publicKeyRaw());
    EXPECT_EQ(received[0].fraction, 0.25);

    sender->send(sample(0.5, 0.25, 120, 3));
    sender->send(sample(0.6, 0.25, 120, 3));
    sender->send(sample(0.7, 0.25, 120, 3));
    // The clock now stands at kPacing - 0.001. The first sample left between 0 and 0.001, so its
    // pause cannot have ended yet.
    scheduler.advance(PreviewSender::kPacing - 0.002);
    EXPECT_EQ(received.size(), 1u) << "paced";
    // At kPacing + 0.003 the pause is over, and of the three waiting samples just the last, with
    // pull 0.7, goes out.
    scheduler.advance(0.004);
    ASSERT_EQ(received.size(), 2u) << "only the newest after the pause";
    EXPECT_EQ(received[1].pull, previewCoordinate(0.7) / 255.0);
    sender->send(sample(0.7, 0.25, 120, 3));
    // A full second rules out pacing as the reason that nothing arrives.
    scheduler.advance(1);
    EXPECT_EQ(received.size(), 2u) << "an unchanged sample is not sent again";

    // Anything from the receiver closes the sender, once.
    accepted->send(QByteArray(1, 'x'), [](std::optional<net::Error>) {});
    scheduler.advance(0.01);
    EXPECT_EQ(senderClosed, 1);
    // Closing an already closed sender must not report the close a second time.
    sender->close();
    EXPECT_EQ(senderClosed, 1);
}

TEST_F(PreviewConnectionTest, ASenderThatIsNotReadyInTimeClosesAndABadTargetKeyOpensNothing) {
    EXPECT_FALSE(PreviewSender::open(network, scheduler, route(), senderKey, QByteArray(31, 'x')));
    EXPECT_FALSE(PreviewSender::open(network, scheduler, route(), senderKey, QByteArray(32, '\0')))
        << "a low-order point";
    // Nothing listens at this address, so open() still gives a sender but its connection does not
    // become ready.
    auto sender = PreviewSender::open(network, scheduler,
                                      net::HostPort{*net::Host::parse(QStringLiteral("10.0.0.9")), 9},
                                      senderKey, presenceKey->publicKeyRaw());
    ASSERT_TRUE(sender);
    int closed = 0;
    sender->onClose = [&] { ++closed; };
    // The limit for becoming ready is 1.3 seconds: at 1.29 the sender is still open, at 1.31 it
    // has closed.
    scheduler.advance(1.3 - 0.01);
    EXPECT_EQ(closed, 0);
    scheduler.advance(0.02);
    EXPECT_EQ(closed, 1);
}

// A sender written by hand, to send what ours never would.
TEST_F(PreviewConnectionTest, AReceiverClosesOnATamperedReplayedOrShortSample) {
    // The same key the receiver derives from its presence key and the public key in the hello, so
    // boxes sealed here can be opened there.
    const auto key = *previewSessionKey(*senderKey, presenceKey->publicKeyRaw());
    const QByteArray nonce(12, 'n');
    const QByteArray hello = senderKey->publicKeyRaw() + nonce;
    // The sequence number is bound in as associated data. The receiver counts for itself from 0,
    // so a box opens only at the position it was sealed for.
    const auto box = [&](std::uint64_t sequence) {
        return *crypto::sealBox(key, encodePreviewSample(sample(0.5, 0, std::nullopt, std::nullopt)),
                                previewAssociatedData(nonce, sequence));
    };
    QByteArray tampered = box(1);
    tampered[15] = static_cast<char>(tampered[15] ^ 0x01);
    struct Case {
        const char* name;
        QByteArray stream;
        std::size_t opened;
        bool closeAfter;
    };
    // A repeated box(0) fails because the receiver then expects sequence 1, and a leading box(1)
    // fails because it expects 0. The hello is 32 + 12 = 44 bytes and a box is 36, so 43 and 35
    // bytes each leave one incomplete.
    const Case cases[] = {
        {"two good samples", hello + box(0) + box(1), 2, false},
        {"a tampered sample", hello + box(0) + tampered, 1, false},
        {"a replayed sample", hello + box(0) + box(0), 1, false},
        {"samples out of order", hello + box(1), 0, false},
        {"a hello one byte short", hello.left(43), 0, true},
        {"a sample one byte short", hello + box(0) + box(1).left(35), 1, true},
        {"a hello with no usable key", QByteArray(32, '\0') + nonce + box(0), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        receiverClosed = 0;
        auto raw = network.makeConnection(route(), link::TlsSettings{});
        raw->start();
        scheduler.advance(0.01);
        raw->send(c.stream, [](std::optional<net::Error>) {});
        scheduler.advance(0.01);
        // An incomplete hello or box is not yet an error, as the rest could still arrive; it takes
        // the end of the connection to make the receiver close.
        if (c.closeAfter) {
            raw->cancel();
            scheduler.advance(0.01);
        }
        EXPECT_EQ(received.size(), c.opened);
        // Checked before the cancel below, since ending the connection would close the receiver of
        // the good stream too.
        EXPECT_EQ(receiverClosed, c.opened == 2 ? 0 : 1);
        raw->cancel();
        scheduler.advance(0.01);
    }
}

} // namespace
} // namespace tavrin::pairing
