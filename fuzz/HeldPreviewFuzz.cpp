#include "pairing/PreviewConnection.h"
#include "pairing/ProofFixture.h"
#include "platform/crypto/ChaChaPoly.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"
#include "support/MemoryNetwork.h"
#include "support/RawPeer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace tavrin;
using namespace tavrin::pairing;

namespace {

// Every value a sample can carry once read.
void checkSample(const HeldPreview& sample) {
    TAVRIN_FUZZ_CHECK(sample.pull >= 0 && sample.pull <= 1);
    TAVRIN_FUZZ_CHECK(sample.fraction >= -2 && sample.fraction <= 2);
    TAVRIN_FUZZ_CHECK(sample.pose.fraction == previewCoordinate(sample.fraction));
    TAVRIN_FUZZ_CHECK(!sample.width || (*sample.width > 0 && *sample.width <= 2000));
    TAVRIN_FUZZ_CHECK(!sample.angle || (*sample.angle >= -180 && *sample.angle <= 180.1));
}

// A phone's presence listener on the in-memory network handing what it takes to a preview receiver, and
// the key a sender would hold; made once, since key agreement is the slow part.
struct PresenceListener {
    PresenceListener() {
        listener = std::move(
            std::get<std::unique_ptr<link::LinkListener>>(network.makeListener(link::TlsSettings{}, 0)));
        listener->setConnectionHandler([this](std::shared_ptr<link::LinkConnection> connection) {
            receiver = std::make_unique<PreviewReceiver>(std::move(connection), presenceKey);
            receiver->onSample = [this](const HeldPreview& sample) {
                checkSample(sample);
                ++received;
            };
            receiver->start();
        });
        listener->start();
        scheduler.advance(0);
    }

    net::Endpoint endpoint() const {
        return net::Endpoint(
            net::HostPort{*net::Host::parse(QStringLiteral("127.0.0.1")), *listener->port()});
    }

    ManualScheduler scheduler;
    link::test::MemoryNetwork network{scheduler};
    std::shared_ptr<const crypto::X25519PrivateKey> presenceKey =
        std::make_shared<const crypto::X25519PrivateKey>(testing::fixedKey(0x41));
    crypto::X25519PrivateKey senderKey = testing::fixedKey(0x01);
    crypto::SymmetricKey key = *previewSessionKey(senderKey, presenceKey->publicKeyRaw());
    std::unique_ptr<link::LinkListener> listener;
    std::unique_ptr<PreviewReceiver> receiver;
    int received = 0;
};

} // namespace

// The first byte picks what is read: 0, the 8 plain bytes of one sample; otherwise a stream the receiver
// reads after a valid hello: pieces behind a choice byte, sent raw (choice 0) or as a sample sealed with
// the next sequence number (1), the same number again (2) or one skipped (3), so the fuzzer reaches the
// sample decoder past the box. Samples opened never outnumber the correctly numbered boxes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static PresenceListener presence;
    fuzz::FuzzInput input(data, size);
    if (input.takeByte() % 2 == 0) {
        if (const auto sample = decodePreviewSample(input.rest(), QByteArray(32, 'k'))) {
            checkSample(*sample);
        }
        return 0;
    }
    presence.received = 0;
    int inSequence = 0;
    bool broken = false;
    {
        link::test::RawPeer sender(presence.network, presence.endpoint(), link::TlsSettings{},
                                   link::test::RawPeer::Reads::Nothing);
        presence.scheduler.advance(0);
        const QByteArray nonce(12, 'n');
        sender.send(presence.senderKey.publicKeyRaw() + nonce);
        std::uint64_t sequence = 0;
        while (!input.atEnd()) {
            const std::uint8_t choice = input.takeByte() % 4;
            if (choice == 0) {
                const QByteArray raw = input.takeShortPiece();
                sender.send(raw);
                broken = broken || !raw.isEmpty();
                continue;
            }
            if (choice == 2 && sequence > 0) {
                --sequence;
                broken = true;
            } else if (choice == 3) {
                ++sequence;
                broken = true;
            }
            const QByteArray plain = input.take(kPreviewSampleSize);
            sender.send(*crypto::sealBox(presence.key, plain, previewAssociatedData(nonce, sequence++)));
            inSequence += broken ? 0 : 1;
        }
        presence.scheduler.advance(0.01);
        TAVRIN_FUZZ_CHECK(presence.received <= inSequence);
    }
    presence.receiver.reset();
    presence.scheduler.advance(0.01);
    return 0;
}
