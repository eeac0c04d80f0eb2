#include "link/pairing/LinkKeychain.h"
#include "link/protocol/Constants.h"
#include "support/FuzzInput.h"
#include "support/LinkHarness.h"
#include "support/MemoryNetwork.h"
#include "support/RawPeer.h"
#include "support/SendOutcome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

using namespace tavrin;
using namespace tavrin::link;
using namespace tavrin::link::test;

namespace {

// The links a peer's frames reach, each in the connection the peer would have with it.
enum class Scenario {
    PhoneApp,      // the phone role listens; the peer is its desktop and dials
    PhonePeer,     // a phone-peer link that listens; the peer is the other phone
    ShareReceiver, // the desktop's share receiver listens; the peer is the share tool
    Desktop,       // the mac role dials; the peer is the phone and listens
    PinPhone,      // an unpaired phone pairing by PIN listens; the peer is the desktop handing over a code
    PinDesktop,    // an unpaired desktop pairing by PIN dials and hands over its code; the peer answers a port
    Forget,        // the paired phone listens for a forget request; the peer is its desktop asking
    ShareTool,     // the share tool's link dials; the peer is the desktop's share receiver and listens
};
constexpr std::size_t kScenarios = 8;
const QString kPin = QStringLiteral("0123456789abcdef01234567");
// Rounds of one millisecond that an input which received a file waits for the disk worker's answer.
constexpr int kDiskWorkerRounds = 5;
// Rounds of one millisecond the link's file reader gets to hand the sent file to the connection.
constexpr int kFileReaderRounds = 20;

// The first byte of an input: the scenario in its low three bits; then which of the application
// protocols the peer offers (0 all of them, as the peer's build would; n the n-th alone, so that older
// protocols are negotiated too); the top bit makes the link send a file once it is connected, so the
// peer's receipts are read.
struct Opening {
    std::size_t scenario;
    int protocol;
    bool sendsFile;

    explicit Opening(std::uint8_t byte)
        : scenario(byte % 8), protocol((byte >> 3) % 16), sendsFile((byte & 0x80) != 0) {}
};

// `settings` offering only its `choice`-th protocol (counted from 1, round the list); 0 leaves it as it is.
TlsSettings offering(TlsSettings settings, int choice) {
    if (choice > 0 && !settings.applicationProtocols.isEmpty()) {
        const QString protocol =
            settings.applicationProtocols.at((choice - 1) % settings.applicationProtocols.size());
        settings.applicationProtocols = {protocol};
    }
    return settings;
}

// A send the link makes; the coroutine may outlive the input that started it.
Task<> sendAndRecord(TavrinLink& link, FileSend request, std::shared_ptr<SendOutcome> outcome) {
    co_await runSend(link, std::move(request), {}, *outcome);
}

// The devices, network and virtual clock of one scenario, which all its inputs share. Each input is one
// connection of a fresh peer; the link it reaches is kept, as a real link outlives its connections, and
// made again only when it lost its pairing (a PIN pairing's link and device are made afresh for each input,
// as its exchange runs once). Each scenario has a bench of its own, all kept at once, so
// inputs that take turns between scenarios do not tear down and make links each time. Each input leaves
// its bench as it found it (time-outs it cancelled leave the clock's queue, nothing it dialled is kept),
// so libFuzzer sees as many frees as allocations and its leak check runs only for an input that keeps
// memory.
class FrameBench {
public:
    explicit FrameBench(Scenario scenario) : scenario_(scenario) {
        desk.bundle().setIdentifier(QStringLiteral("local.tavrin.desktop"));
        storePairings();
    }

    void run(const Opening& opening, fuzz::FuzzInput& input) {
        protocol_ = opening.protocol;
        useLink();
        std::unique_ptr<RawPeer> peer = connectPeer(scenario_);
        bool sending = false;
        while (peer && peer->isReady() && !input.atEnd()) {
            // A pause of up to 4 s after each piece, so time-outs and keep-alive run too (two pauses reach
            // the 7-second silence limit); longer ones would spend the run on idle ticks.
            const double pause = input.takeByte() / 64.0;
            peer->send(input.takeShortPiece());
            settle(pause);
            if (opening.sendsFile && !sending && link_->status() == Status::Connected) {
                sending = true;
                sendFile();
            }
        }
        settle(1.0);
        peer.reset();
        accepted_.reset();
        settle(0);
        // A received file is written and published on the link's disk worker, a real thread, whose answer
        // reaches the main thread later; an input that ended first would leave the file's records for the
        // next input to free (and libFuzzer would scan for leaks after this one). So an input that received
        // a file gives the worker a few milliseconds to answer before its folder is removed. A slower
        // worker only costs that leak scan: no check depends on the wait.
        const std::array folders{desk.downloadsFolder(), phone.downloadsFolder()};
        if (std::any_of(folders.begin(), folders.end(),
                        [](const QString& folder) { return QDir(folder).exists(); })) {
            for (int round = 0; round < kDiskWorkerRounds; ++round) {
                QThread::msleep(1);
                settle(0);
            }
        }
        // Received files would pile up across inputs.
        for (const QString& folder : folders) {
            if (QDir(folder).exists()) {
                QDir(folder).removeRecursively();
            }
        }
        network.forgetDialled();
        if (pairsByPin()) {
            // A PIN pairing runs once: the next input meets a device that never paired.
            dropLink();
            unpaired = std::make_unique<link::test::Device>(scheduler, network, QStringLiteral("Unpaired"));
        } else if (link_->pairedKey() != key) {
            // A peer may make the link forget its pairing.
            dropLink();
            storePairings();
        }
    }

private:
    // The link sends a small file; the input goes on once its bytes are with the connection, so what the
    // peer sends next may be the receipt.
    void sendFile() {
        auto handed = std::make_shared<bool>(false);
        FileSend request{sentFile_, QStringLiteral("notes.txt")};
        request.onChunkProcessed = [handed](std::int64_t) { *handed = true; };
        detach(sendAndRecord(*link_, std::move(request), std::make_shared<SendOutcome>()));
        for (int round = 0; round < kFileReaderRounds && !*handed; ++round) {
            QThread::msleep(1);
            settle(0);
        }
    }

    void useLink() {
        if (scenario_ == Scenario::Desktop && link_ && listenedWith_ != protocol_) {
            // The desktop dials the peer's listener: a listener of the protocol this input offers.
            dropLink();
        }
        if (link_) {
            return;
        }
        const QString type = constants::text(constants::kServiceType);
        switch (scenario_) {
        case Scenario::Desktop:
            listenAs({key.serviceName(), type, {}}, offering(key.tlsSettings({}, phone.bundle()), protocol_));
            listenedWith_ = protocol_;
            break;
        case Scenario::PinDesktop:
            listenAs({QStringLiteral("tavrin-vask-pair-") + pin.serviceDigits(), type, {}},
                     pin.tlsSettings({}, phone.bundle()));
            break;
        case Scenario::ShareTool:
            listenAs({QStringLiteral("tavrin-share-mac-") + key.serviceDigits(), type, {}},
                     key.tlsSettings(ConnectionPurpose{true, false, false}, desk.bundle()));
            break;
        default:
            break;
        }
        link_ = makeLink(scenario_);
        link_->setActive(true);
        if (pairsByPin()) {
            link_->beginPinPairing(kPin, 20.0);
        }
        // The listeners of a pairing and of forget requests start on the link's next tick.
        settle(pairsByPin() || scenario_ == Scenario::Forget ? 1.0 : 0);
    }

    void dropLink() {
        link_.reset();
        listener_.reset();
        settle(0);
    }

private:
    bool pairsByPin() const { return scenario_ == Scenario::PinPhone || scenario_ == Scenario::PinDesktop; }

    void storePairings() {
        phone.storePairing(Role::Phone, kTestCode);
        phone.storePairing(Role::Phone, kTestCode, true);
        phone.defaults().set(QStringLiteral("phonePeerListens.") + key.serviceName(), true);
        desk.storePairing(Role::Mac, kTestCode);
        LinkKeychain(phone.keychain(), phone.bundle(), QStringLiteral("phone"), true).copyPairingToShareKeychain(key);
    }

    std::unique_ptr<TavrinLink> makeLink(Scenario scenario) {
        switch (scenario) {
        case Scenario::PhoneApp:
            return phone.makeLink(Role::Phone);
        case Scenario::PhonePeer:
            return phone.makeLink(Role::Phone, false, true);
        case Scenario::ShareReceiver:
            return desk.makeLink(Role::Mac, true);
        case Scenario::Desktop:
            return desk.makeLink(Role::Mac);
        case Scenario::PinPhone:
            return unpaired->makeLink(Role::Phone);
        case Scenario::PinDesktop:
            unpaired->bundle().setIdentifier(QStringLiteral("local.tavrin.desktop"));
            return unpaired->makeLink(Role::Mac);
        case Scenario::Forget:
            return phone.makeLink(Role::Phone);
        case Scenario::ShareTool:
            return phone.makeLink(Role::Phone, true);
        }
        return nullptr;
    }

    std::unique_ptr<RawPeer> connectPeer(Scenario scenario) {
        const QString type = constants::text(constants::kServiceType);
        const auto dial = [&](const QString& name, ConnectionPurpose purpose, const Bundle& bundle,
                              const PairingKey& with) {
            auto peer = std::make_unique<RawPeer>(network, net::ServiceEndpoint{{name, type}, {}},
                                                  offering(with.tlsSettings(purpose, bundle), protocol_),
                                                  RawPeer::Reads::Nothing);
            settle(0);
            return peer;
        };
        switch (scenario) {
        case Scenario::PhoneApp:
            return dial(key.serviceName(), {}, desk.bundle(), key);
        case Scenario::PhonePeer:
            return dial(key.serviceName(), ConnectionPurpose{false, false, true}, peerPhone.bundle(), key);
        case Scenario::ShareReceiver:
            return dial(QStringLiteral("tavrin-share-mac-") + key.serviceDigits(),
                        ConnectionPurpose{true, false, false}, phone.bundle(), key);
        case Scenario::PinPhone:
            return dial(QStringLiteral("tavrin-vask-pair-") + pin.serviceDigits(), {}, desk.bundle(), pin);
        case Scenario::Forget:
            return dial(QStringLiteral("forget-phone-") + key.serviceName(), ConnectionPurpose{false, true, false},
                        desk.bundle(), key);
        case Scenario::Desktop:
        case Scenario::PinDesktop:
        case Scenario::ShareTool:
            // The link finds the peer's service and dials it within its next ticks.
            for (int second = 0; second < 10 && !(accepted_ && accepted_->isReady()); ++second) {
                settle(1.0);
            }
            return std::exchange(accepted_, nullptr);
        }
        return nullptr;
    }

    // The peer's listener the link finds and dials; the connection it accepts is the peer's.
    void listenAs(const ServiceAdvert& service, const TlsSettings& tls) {
        listener_ = std::move(std::get<std::unique_ptr<LinkListener>>(network.makeListener(tls, 0)));
        listener_->setService(service);
        listener_->setConnectionHandler([this](std::shared_ptr<LinkConnection> connection) {
            accepted_ = std::make_unique<RawPeer>(std::move(connection), RawPeer::Reads::Nothing);
        });
        listener_->start();
    }

    // Runs the virtual clock, and what the disk workers posted back.
    void settle(double seconds) {
        scheduler.advance(seconds);
        QCoreApplication::processEvents();
        scheduler.runDue();
    }

    const PairingKey key = *PairingKey::fromSaved(kTestCode);
    const PairingKey pin = *PairingKey::pin(kPin);
    ManualScheduler scheduler;
    MemoryNetwork network{scheduler};
    link::test::Device phone{scheduler, network, QStringLiteral("Ana’s phone")};
    link::test::Device desk{scheduler, network, QStringLiteral("Studio Mac")};
    link::test::Device peerPhone{scheduler, network, QStringLiteral("Ben’s phone")};
    // The device that pairs by PIN, made afresh once it paired.
    std::unique_ptr<link::test::Device> unpaired =
        std::make_unique<link::test::Device>(scheduler, network, QStringLiteral("Unpaired"));
    std::unique_ptr<LinkListener> listener_;
    std::unique_ptr<RawPeer> accepted_;
    std::unique_ptr<TavrinLink> link_;
    const Scenario scenario_;
    int protocol_ = 0;      // of the input running now
    int listenedWith_ = 0;  // the protocol of the desktop scenario's listener
    QTemporaryDir sentFolder_;
    const QString sentFile_ = [this] {
        const QString path = sentFolder_.filePath(QStringLiteral("notes.txt"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("hello, desk");
        }
        return path;
    }();
};

} // namespace

// The first byte picks the scenario, the protocols the peer offers and whether the link sends a file; then
// pieces of what the peer sends, each behind a pause byte and a length byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::array<std::unique_ptr<FrameBench>, kScenarios> benches;
    fuzz::FuzzInput input(data, size);
    const Opening opening(input.takeByte());
    if (!benches[opening.scenario]) {
        benches[opening.scenario] = std::make_unique<FrameBench>(static_cast<Scenario>(opening.scenario));
    }
    benches[opening.scenario]->run(opening, input);
    return 0;
}
