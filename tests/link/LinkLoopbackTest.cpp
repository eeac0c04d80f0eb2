// Links over real loopback TLS, found through the in-process DNS-SD registry.

#include "link/clipboard/ClipboardContents.h"
#include "link/connection/NetLinkNetwork.h"
#include "link/pairing/LinkKeychain.h"
#include "platform/crypto/Hash.h"
#include "platform/dnssd/InProcessRegistry.h"
#include "platform/images/ImageBytes.h"
#include "platform/net/Connection.h"
#include "platform/net/Network.h"
#include "platform/runtime/Clock.h"
#include "support/LinkHarness.h"
#include "support/LoopbackHellos.h"
#include "support/LoopbackLinks.h"
#include "support/SendOutcome.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace tavrin::link::test {
namespace {

using tavrin::test::runEventLoopUntil;

using Loopback = LoopbackLinks;

TEST_F(Loopback, PhoneAndDeskWithTheSameCodeConnectAtVersionEleven) {
    auto phoneLink = phone.makeLink(Role::Phone);
    auto deskLink = desk.makeLink(Role::Mac);
    phoneLink->setActive(true);
    deskLink->setActive(true);
    ASSERT_TRUE(bothConnected(*phoneLink, *deskLink));
    EXPECT_TRUE(phoneLink->capabilities().webPushSetup);
    EXPECT_FALSE(phoneLink->capabilities().nativePush);
    // The names are waited for, since being connected does not yet mean that the other side's name
    // has arrived.
    EXPECT_TRUE(
        runEventLoopUntil([&] { return phoneLink->peerDisplayName() == QStringLiteral("Studio Mac"); }));
    EXPECT_TRUE(
        runEventLoopUntil([&] { return deskLink->peerDisplayName() == QStringLiteral("Ana’s phone"); }));
}

TEST_F(Loopback, ADifferentCodeNeverConnects) {
    const auto other = *PairingKey::fromSaved(QStringLiteral("ffeeddccbbaa99887766554433221100"));
    auto phoneLink = phone.makeLink(Role::Phone);
    phoneLink->setActive(true);
    // A desk that knows the service name but holds another code: the handshake fails on both sides.
    auto intruder = linkNetwork.makeConnection(
        net::ServiceEndpoint{{key.serviceName(), QStringLiteral("_tavrin-vask._tcp")}, {}},
        other.tlsSettings({}, desk.bundle()));
    std::optional<ConnectionState> intruderState;
    // Set before start(), so that no state change is missed.
    intruder->setStateHandler(
        [&](ConnectionState state, std::optional<net::Error>) { intruderState = state; });
    intruder->start();
    EXPECT_TRUE(runEventLoopUntil([&] { return intruderState == ConnectionState::Failed; }));
    // The condition never holds, so the event loop simply runs for 0.3 s; a connection that came
    // up late would show in the status below.
    runEventLoopUntil([] { return false; }, 0.3);
    EXPECT_EQ(phoneLink->status(), Status::Disconnected);
}

TEST_F(Loopback, PhonePeersMeetAtVersionTen) {
    Device other{scheduler, linkNetwork, QStringLiteral("Bo’s phone")};
    phone.storePairing(Role::Phone, kTestCode, true);
    other.storePairing(Role::Phone, kTestCode, true);
    // Both devices have the same role, so the role cannot settle who waits and who dials. This
    // setting, kept under the pairing's service name, is given to one of them only.
    phone.defaults().set(QStringLiteral("phonePeerListens.") + key.serviceName(), true);
    auto listening = phone.makeLink(Role::Phone, false, true);
    auto dialling = other.makeLink(Role::Phone, false, true);
    listening->setActive(true);
    dialling->setActive(true);
    ASSERT_TRUE(bothConnected(*listening, *dialling));
    // The version is told by its capabilities: two phones exchange display names but have no web
    // push setup, which a phone and a desk do have.
    EXPECT_TRUE(listening->capabilities().peerDisplayName);
    EXPECT_FALSE(listening->capabilities().webPushSetup);
    EXPECT_TRUE(
        runEventLoopUntil([&] { return dialling->peerDisplayName() == QStringLiteral("Ana’s phone"); }));
}

TEST_F(Loopback, AFileArrivesInTheDesksDownloadsByteForByte) {
    // The same source file is sent under both names. In the second name each slash becomes an
    // underscore and the dots stay, so a/../../b is saved as a_.._.._b in the downloads folder
    // itself.
    const struct {
        QString sent;
        QString saved;
    } cases[] = {
        {QStringLiteral("picture.heic"), QStringLiteral("picture.heic")},
        {QStringLiteral("a/../../b"), QStringLiteral("a_.._.._b")},
    };
    auto phoneLink = phone.makeLink(Role::Phone);
    auto deskLink = desk.makeLink(Role::Mac);
    phoneLink->setActive(true);
    deskLink->setActive(true);
    ASSERT_TRUE(bothConnected(*phoneLink, *deskLink));

    QByteArray content(200 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i) {
        // The first term alone repeats every 256 bytes; the second adds one every 509 bytes, so
        // blocks that were swapped or sent twice do not look alike. Byte 0 and byte 256 are both
        // 0, but byte 512 is 1.
        content[i] = static_cast<char>((i * 31 + i / 509) & 0xFF);
    }
    tavrin::test::TestFolder source;
    QFile file(source.file(QStringLiteral("source.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing writes out what QFile still buffers, so the whole content is on disk before the link
    // opens the path.
    file.close();

    const QDir downloads(desk.downloadsFolder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent.toStdString());
        FileSend request;
        request.path = file.fileName();
        request.name = c.sent;
        // The send fills this in while the event loop runs, so it is declared before the task and
        // outlives it.
        SendOutcome outcome;
        auto task = runSend(*phoneLink, request, {}, outcome);
        ASSERT_TRUE(runEventLoopUntil([&] { return outcome.finished; }));
        EXPECT_EQ(outcome.error, std::nullopt);
        // The whole listing is compared, hidden files included, so a partial file left beside the
        // saved one would fail the test too.
        EXPECT_EQ(downloads.entryList(QDir::Files | QDir::Hidden), QStringList{c.saved});
        QFile received(downloads.filePath(c.saved));
        ASSERT_TRUE(received.open(QIODevice::ReadOnly));
        EXPECT_EQ(received.readAll(), content);
        // Leaves the folder empty for the next name, whose listing must again hold exactly one
        // file.
        received.remove();
        // Where the name's own path would have led.
        EXPECT_FALSE(QFileInfo::exists(desk.downloadsFolder() + QStringLiteral("/../../b")));
    }
}

TEST_F(Loopback, AnEmptyFileAndABatchArriveIdenticalAndTheFinalFileIsLanded) {
    struct Case {
        const char* name;
        std::vector<std::pair<QString, qsizetype>> files; // the last closes the batch
    };
    const Case cases[] = {
        {"empty file", {{QStringLiteral("empty.txt"), 0}}},
        {"three-file batch",
         {{QStringLiteral("one.jpg"), 1},
          {QStringLiteral("two.mov"), 70000},
          {QStringLiteral("three.png"), 300001}}},
    };
    std::vector<FileReception> saved; // before the links, which may still emit while they go
    auto phoneLink = phone.makeLink(Role::Phone);
    auto deskLink = desk.makeLink(Role::Mac);
    phoneLink->setActive(true);
    deskLink->setActive(true);
    ASSERT_TRUE(bothConnected(*phoneLink, *deskLink));
    // Collects just the Saved events, so that the size of the list equals the number of files
    // landed in the current case.
    QObject::connect(deskLink.get(), &TavrinLink::receptionEvent, [&](const FileReception& reception) {
        if (reception.kind == FileReception::Kind::Saved) {
            saved.push_back(reception);
        }
    });

    tavrin::test::TestFolder source;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saved.clear();
        for (std::size_t index = 0; index < c.files.size(); ++index) {
            const auto& [name, size] = c.files[index];
            SCOPED_TRACE(name.toStdString());
            QByteArray content(size, Qt::Uninitialized);
            for (qsizetype i = 0; i < size; ++i) {
                // The index shifts the pattern by 7 for each file, so the files of the batch start
                // with 0, 7 and 14 and cannot be mistaken for each other. The last term keeps the
                // pattern from repeating every 256 bytes.
                content[i] = static_cast<char>((i * 131 + index * 7 + i / 251) & 0xFF);
            }
            QFile file(source.file(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(content), size);
            file.close();

            FileSend request;
            request.path = file.fileName();
            request.name = name;
            // Set for the file of 0 bytes alone; the others go out as ordinary sends.
            request.allowEmpty = size == 0;
            // True for the last file of a case: index 2 of the three-file batch, and index 0 of
            // the single empty file.
            request.final = index + 1 == c.files.size();
            SendOutcome outcome;
            auto task = runSend(*phoneLink, request, {}, outcome);
            ASSERT_TRUE(runEventLoopUntil([&] { return outcome.finished; }));
            ASSERT_EQ(outcome.error, std::nullopt);
            // A desk lands only the file that closes a batch; the others are answered without a time.
            EXPECT_EQ(outcome.confirmation.has_value(), request.final);

            // Read without waiting: by the time the sender's outcome is finished, the receiver
            // must already have reported the file as saved.
            ASSERT_EQ(saved.size(), index + 1);
            EXPECT_EQ(saved.back().final, request.final);
            // Each side reads the time on its own clock through the probed offset, whose error is at most
            // half an accepted round trip (at most 1 s).
            ASSERT_EQ(saved.back().confirmationAt.has_value(), outcome.confirmation.has_value());
            if (outcome.confirmation) {
                EXPECT_NEAR(*saved.back().confirmationAt, *outcome.confirmation, 0.5);
            }
            // Opens the file under the name the receiver reported, which ties the event to what is
            // really on disk.
            QFile received(desk.downloadsFolder() + u'/' + saved.back().name);
            ASSERT_TRUE(received.open(QIODevice::ReadOnly));
            EXPECT_EQ(crypto::sha256(received.readAll()), crypto::sha256(content));
        }
    }
}

TEST_F(Loopback, IdleTcpConnectionsDoNotKeepTheRealPeerOut) {
    auto phoneLink = phone.makeLink(Role::Phone);
    phoneLink->setActive(true);
    std::vector<std::unique_ptr<net::Connection>> idle;
    int idleReady = 0;
    for (int i = 0; i < 10; ++i) {
        // Plain TCP to the phone's own service: these hosts connect and then never begin a TLS
        // handshake. The vector keeps them open until the end of the test.
        idle.push_back(std::make_unique<net::Connection>(
            network, net::ServiceEndpoint{{key.serviceName(), QStringLiteral("_tavrin-vask._tcp")}, {}},
            net::Parameters::tcp()));
        idle.back()->setStateHandler([&](net::Connection::State state, std::optional<net::Error>) {
            idleReady += state == net::Connection::State::Ready ? 1 : 0;
        });
        idle.back()->start();
    }
    // The desk starts only after all ten are connected, so it has to get in while they are still
    // being held open.
    ASSERT_TRUE(runEventLoopUntil([&] { return idleReady == 10; })) << "the idle hosts are connected";

    auto deskLink = desk.makeLink(Role::Mac);
    deskLink->setActive(true);
    EXPECT_TRUE(bothConnected(*phoneLink, *deskLink));
}

// The port of a service of the in-process registry, once a listener takes connections there (a record
// may outlive its listener for a moment); 0 when there is none.
std::uint16_t portOf(dnssd::Backend& registry, const QString& name) {
    std::uint16_t listening = 0;
    // Asks the registry afresh on each pass, because a record found once may still belong to a
    // listener that has gone.
    runEventLoopUntil([&] {
        std::optional<std::uint16_t> port;
        auto resolve = registry.resolve(
            {name, QStringLiteral("_tavrin-vask._tcp")},
            [&](std::optional<dnssd::ResolvedService> found, std::optional<net::Error>) {
                // Not found is stored as 0, which keeps it apart from an empty optional, meaning
                // no answer yet; the inner wait ends in both cases of an answer.
                port = found ? found->port : 0;
            });
        runEventLoopUntil([&] { return port.has_value(); });
        // A trial connection tells a live listener from a leftover record. An inner wait that ran
        // out counts as 0 here and leads to another pass.
        if (port.value_or(0) != 0 && !tavrin::test::LoopbackSocket("127.0.0.1", *port).closedByListener()) {
            listening = *port;
        }
        return listening != 0;
    });
    return listening;
}

// The hello a peer with `tls` sends first, as a host that saw it on the network can send it again.
QByteArray helloOf(const TlsSettings& tls) {
    // Carries over the cipher suite and the application protocols, the latter as UTF-8 bytes.
    // Settings for linking, sharing and revoking are passed in by the test below, each giving the
    // hello for its own listener.
    net::TlsOptions options;
    options.cipherSuite = tls.cipherSuite;
    for (const QString& name : tls.applicationProtocols) {
        options.applicationProtocols.push_back(name.toUtf8());
    }
    return tavrin::test::clientHello(options);
}

// Hosts without the code send a real peer's hello again and go silent once it is answered, each
// connection opened again as soon as it is closed; more of them than the link keeps waiting, from many
// addresses or from the peer's own. Each listener still lets its real peer through: the desk connecting
// to the phone's link, the share tool reaching the desk's share receiver, and the desk's unpairing
// reaching the phone's forget listener.
TEST_F(Loopback, FloodsOfAnsweredHellosKeepNoListenerFromItsRealPeer) {
    // Done once, ahead of all rounds; the main pairing, in contrast, is stored anew in each.
    LinkKeychain(phone.keychain(), phone.bundle(), QStringLiteral("phone"), true).copyPairingToShareKeychain(key);
    // The two shapes open 19 connections from 19 addresses and 20 from a single one, so a limit
    // per address and a limit on the total are both put to work.
    const tavrin::test::FloodShape floods[] = {
        {"19 addresses, 1 each", tavrin::test::loopbackAddresses(2, 19), 1},
        {"the peer's own address, 20", {"127.0.0.1"}, 20},
    };
    enum class Listener { Link, ShareReceiver, Forget };
    for (const auto& flood : floods) {
        // Two floods against three listeners make six rounds. A failed round is named by the flood
        // and the listener's number: 0 for Link, 1 for ShareReceiver, 2 for Forget.
        for (const Listener listener : {Listener::Link, Listener::ShareReceiver, Listener::Forget}) {
            SCOPED_TRACE(flood.name);
            SCOPED_TRACE(static_cast<int>(listener));
            // Stored again for each round, because the Forget round ends with the phone having
            // lost its pairing.
            phone.storePairing(Role::Phone, kTestCode);
            desk.storePairing(Role::Mac, kTestCode);
            auto phoneLink = phone.makeLink(Role::Phone);
            auto deskLink = desk.makeLink(Role::Mac);
            std::unique_ptr<TavrinLink> shareLink;
            std::uint16_t port = 0;
            QByteArray hello;
            // The check for the real peer, chosen below and run only once the flood is on. It
            // captures the links by reference, so they must not be reset before it has been
            // called.
            std::function<bool()> through;
            switch (listener) {
            case Listener::Link:
                // Only the side that listens is activated here. Its port has to be known for the
                // flood, and the real peer must not get in before the flood does.
                phoneLink->setActive(true);
                port = portOf(registry, key.serviceName());
                hello = helloOf(key.tlsSettings({}, desk.bundle()));
                through = [&] { return bothConnected(*phoneLink, *deskLink); };
                break;
            case Listener::ShareReceiver:
                deskLink->setActive(true);
                port = portOf(registry, key.shareServiceName());
                // The share tool runs on the phone, so its hello is built with the phone's bundle;
                // the other two cases imitate the desk.
                hello = helloOf(key.tlsSettings({.sharing = true}, phone.bundle()));
                shareLink = phone.makeLink(Role::Phone, true);
                through = [&] {
                    return runEventLoopUntil([&] { return shareLink->status() == Status::Connected; });
                };
                break;
            case Listener::Forget:
                phoneLink->setActive(true);
                port = portOf(registry, QStringLiteral("forget-phone-") + key.serviceName());
                hello = helloOf(key.tlsSettings({.revoking = true}, desk.bundle()));
                // Success is seen on the phone: once the desk's unpairing has arrived, the phone's
                // link holds no key any more.
                through = [&] { return runEventLoopUntil([&] { return !phoneLink->pairedKey(); }); };
                break;
            }
            // portOf() gives 0 when no listener turned up in time, and a flood against no listener
            // would prove nothing.
            ASSERT_NE(port, 0);
            tavrin::test::HelloFlood hellos(flood, port, hello);
            const auto keepUp = [&] {
                hellos.keepUp();
                // Returning false makes the wait below run its full second, with the flood renewed
                // at every check.
                return false;
            };
            runEventLoopUntil(keepUp, 1.0); // in full swing first
            // Takes over from the loop above: through() waits on a condition of its own, so the
            // timer is what reopens closed connections meanwhile. It is declared after hellos and
            // so is destroyed before it.
            QTimer keepingUp;
            QObject::connect(&keepingUp, &QTimer::timeout, [&] { hellos.keepUp(); });
            keepingUp.start(5);
            switch (listener) {
            case Listener::Link:
                deskLink->setActive(true);
                break;
            case Listener::ShareReceiver:
                shareLink->setActive(true);
                break;
            case Listener::Forget:
                // The desk's link is made active before it revokes, and the result is asserted, so
                // a request that was never made is not mistaken for one the flood kept out.
                deskLink->setActive(true);
                ASSERT_TRUE(deskLink->revokePairing());
                break;
            }
            EXPECT_TRUE(through()) << hellos.reopened() << " reopened";
            // What the links leave behind (their services among them) goes before the next ones come.
            keepingUp.stop();
            shareLink.reset();
            phoneLink.reset();
            deskLink.reset();
            runEventLoopUntil([] { return false; }, 0.5);
        }
    }
}

} // namespace
} // namespace tavrin::link::test

namespace tavrin::link::test {
namespace {

TEST_F(Loopback, APinHandsOverAPermanentCodeThatCarriesTheNextConnection) {
    const QString pin = QStringLiteral("0123456789abcdef01234567");
    // Two new devices for which no pairing is stored here, so the PIN is all they have in common.
    Device newPhone{scheduler, linkNetwork, QStringLiteral("New phone")};
    Device newDesk{scheduler, linkNetwork, QStringLiteral("New desk")};
    newDesk.bundle().setIdentifier(QStringLiteral("local.tavrin.desktop"));
    auto phoneLink = newPhone.makeLink(Role::Phone);
    auto deskLink = newDesk.makeLink(Role::Mac);
    phoneLink->setActive(true);
    deskLink->setActive(true);
    // Both sides have to begin with the same PIN; a single one would have no partner to meet.
    ASSERT_TRUE(phoneLink->beginPinPairing(pin, 20.0));
    ASSERT_TRUE(deskLink->beginPinPairing(pin, 20.0));
    ASSERT_TRUE(bothConnected(*phoneLink, *deskLink));

    // Reads the phone's keychain directly, which shows that the new code was saved and is not just
    // held by the running link.
    const auto stored =
        LinkKeychain(newPhone.keychain(), newPhone.bundle(), QStringLiteral("phone"), true).readPairing();
    ASSERT_TRUE(stored);
    // The permanent code has 32 characters while the PIN has 24, so it cannot be the PIN stored as
    // it is.
    EXPECT_EQ(stored->code().size(), 32);
    EXPECT_NE(stored->code(), pin);
    EXPECT_EQ(phoneLink->pairedKey(), stored);
    // Both links must end up with the very key found in the phone's keychain, or they could not
    // meet again later.
    EXPECT_EQ(deskLink->pairedKey(), stored);
    EXPECT_TRUE(phoneLink->capabilities().webPushSetup) << "version 11 with the permanent code";
    EXPECT_FALSE(phoneLink->capabilities().nativePush);
}

} // namespace
} // namespace tavrin::link::test

namespace tavrin::link::test {
namespace {

QByteArray pngPicture() {
    QImage image(64, 48, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // With a size of 64 by 48, red reaches 252 and green 235, so neither leaves the range
            // of a byte; x * y goes up to 2961 and needs the modulo. The alpha of 200 makes the
            // picture partly transparent.
            image.setPixel(x, y, qRgba(x * 4, y * 5, (x * y) % 256, 200));
        }
    }
    return images::encodedImage(image, "PNG");
}

TEST_F(Loopback, TextAURLAndAPictureCrossBothWaysByteForByte) {
    auto phoneLink = phone.makeLink(Role::Phone);
    auto deskLink = desk.makeLink(Role::Mac);
    phoneLink->setActive(true);
    deskLink->setActive(true);
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return phoneLink->status() == Status::Connected && deskLink->status() == Status::Connected; }));
    ClipboardExchange& clipboard = phoneLink->clipboard();
    clipboard.setClipboardTabVisible(true);
    const TavrinFilePreview::Pose pose{0.5, 0.9, 106, 1.35, 0};
    // Plays one whole drag and returns the notice it ends with, or an empty string if there is
    // none. It first waits for the previous drag to be over, then begins, moves and drops, and
    // waits until the transfer is no longer active. It uses EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    const auto dragAndDrop = [&](ClipboardDirection direction) {
        EXPECT_TRUE(runEventLoopUntil([&] { return !clipboard.drag(); })) << "the last card has landed";
        EXPECT_TRUE(clipboard.beginClipboardDrag(direction));
        clipboard.moveClipboardDrag(1.0, pose);
        EXPECT_TRUE(clipboard.dropClipboardDrag());
        EXPECT_TRUE(runEventLoopUntil([&] { return !clipboard.activity(); }));
        return clipboard.notice() ? clipboard.notice()->text : QString();
    };

    // The text has umlauts, curly quotes and a line break, and the URL has percent escapes, so a
    // change of encoding on the way would alter the bytes.
    const struct {
        const char* name;
        ClipboardContents contents;
    } cases[] = {
        {"text", {{{QStringLiteral("public.utf8-plain-text"), QByteArray("Grüße, “quoted”\nline two")}}}},
        {"a URL", {{{QStringLiteral("public.url"), QByteArray("https://example.com/path/to?q=1&r=%C3%A9")}}}},
        {"a PNG picture", {{{QStringLiteral("public.png"), pngPicture()}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Staged with the pasteboard's current change count, so the contents belong to its present
        // state.
        clipboard.stagePhoneClipboard(c.contents, {}, phone.pasteboard().changeCount());
        EXPECT_EQ(dragAndDrop(ClipboardDirection::ToMac), QStringLiteral("Copied to Mac"));
        EXPECT_EQ(clipboard::contentsOf(desk.pasteboard().items()), c.contents);
        // Compares the raw items as well, since contentsOf() above looks at them only after a
        // conversion.
        EXPECT_EQ(desk.pasteboard().items(), clipboard::pasteboardItems(c.contents));

        // Empties both pasteboards before the way back. The desk still holds these contents from
        // the first half, and the phone must not be able to pass with something it already had.
        desk.pasteboard().simulateOutsideChange({});
        phone.pasteboard().simulateOutsideChange({});
        // Remembers the offer on show, if there is one, so that the wait below does not end on an
        // old one. Without an offer this is empty, and any new id differs from it.
        const auto shown = clipboard.macOffer() ? std::optional(clipboard.macOffer()->id) : std::nullopt;
        desk.pasteboard().simulateOutsideChange(clipboard::pasteboardItems(c.contents));
        clipboard.refreshClipboardOffers();
        // The drag towards the phone needs the offer for the contents just set, so it starts only
        // when an offer with another id has arrived.
        ASSERT_TRUE(runEventLoopUntil([&] { return clipboard.macOffer() && clipboard.macOffer()->id != shown; }));
        EXPECT_EQ(dragAndDrop(ClipboardDirection::ToPhone), QStringLiteral("Copied to iPhone"));
        EXPECT_EQ(clipboard::contentsOf(phone.pasteboard().items()), c.contents);
        EXPECT_EQ(phone.pasteboard().items(), clipboard::pasteboardItems(c.contents));
    }
}

} // namespace
} // namespace tavrin::link::test
