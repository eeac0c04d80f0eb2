// A desktop-role link sends to a phone-role link over real loopback TLS; the phone stores what arrives
// in its photo library (a folder store) and its file library.

#include "PhoneLibraries.h"
#include "link/connection/NetLinkNetwork.h"
#include "photos/PhotosTestSupport.h"
#include "platform/dnssd/InProcessRegistry.h"
#include "platform/net/Network.h"
#include "platform/runtime/Clock.h"
#include "platform/settings/AppContainer.h"
#include "storage/LibraryIncomingFileStore.h"
#include "support/LinkHarness.h"
#include "support/MediaFixtures.h"
#include "support/SendOutcome.h"

#include <QDir>
#include <QFile>
#include <vector>

namespace tavrin::storage::test {
namespace {

using link::Destination;
using link::FileReception;
using link::Role;
using link::Status;
using photos::test::waitFor;
using tavrin::test::runEventLoopUntil;

// The bytes the library holds for a resource.
QByteArray storedBytes(photostore::PhotoStore& store, const photostore::AssetResource& resource) {
    // The pieces are appended to this local by reference, so the request has to be over before the
    // function returns; waiting for its completion callback sees to that.
    QByteArray bytes;
    const auto error = waitFor<std::optional<photostore::PhotoError>>([&](auto done) {
        store.requestData(
            resource, [&bytes](QByteArray piece) { bytes += piece; }, std::move(done));
    });
    // An ASSERT cannot be used here, as it needs a function that returns void.
    EXPECT_FALSE(error);
    return bytes;
}

// Puts both devices on one in-process registry and network. Members are built from top to bottom
// and destroyed in reverse, so the devices go before the scheduler and link network they use, and
// the phone goes before the store it was given a pointer to.
class LibrariesOverLoopback : public ::testing::Test {
protected:
    // Each device stores the same pairing code under its own role, which lets the two links
    // connect without a pairing step in the test.
    LibrariesOverLoopback() {
        desk.bundle().setIdentifier(QStringLiteral("local.tavrin.desktop"));
        phone.storePairing(Role::Phone, link::test::kTestCode);
        desk.storePairing(Role::Mac, link::test::kTestCode);
        phone.setIncomingFileStore(&libraries.incoming);
    }

    tavrin::test::TestFolder folder;
    PhoneLibraries libraries{folder.file(QStringLiteral("phone"))};

    SystemClock clock;
    dnssd::InProcessRegistry registry;
    net::Network network{&registry};
    // After the network, so what the links leave to be destroyed later goes while the network runs.
    QtScheduler scheduler{clock};
    link::NetLinkNetwork linkNetwork{network, registry};
    link::test::Device phone{scheduler, linkNetwork, QStringLiteral("Ana’s phone")};
    link::test::Device desk{scheduler, linkNetwork, QStringLiteral("Studio Mac")};
};

TEST_F(LibrariesOverLoopback, AJpegBecomesAPhotoAndAPdfAFileOfTheLibrary) {
    std::vector<FileReception> saved; // before the links, which may still emit while they go
    auto phoneLink = phone.makeLink(Role::Phone);
    auto deskLink = desk.makeLink(Role::Mac);
    // The connection has no context object, so it lasts as long as the phone's link does.
    QObject::connect(phoneLink.get(), &link::TavrinLink::receptionEvent, [&](const FileReception& reception) {
        if (reception.kind == FileReception::Kind::Saved) {
            saved.push_back(reception);
        }
    });
    phoneLink->setActive(true);
    deskLink->setActive(true);
    // Each link keeps its own status, so both must report the connection before anything is sent.
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return phoneLink->status() == Status::Connected && deskLink->status() == Status::Connected; }));

    const QByteArray jpeg = photostore::test::image("jpeg", QSize(64, 48));
    const QByteArray pdf(
        "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n");
    // The files to send lie in a folder apart from the phone's data, so finding them there later
    // shows that they were transferred.
    tavrin::test::TestFolder source;
    for (const auto& [name, bytes] :
         {std::pair{QStringLiteral("holiday.jpg"), jpeg}, std::pair{QStringLiteral("paper.pdf"), pdf}}) {
        QFile file(source.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The file object is still in scope during the send, so it is closed by hand to flush the
        // bytes before the link reads them.
        file.close();
        link::FileSend request;
        request.path = file.fileName();
        request.name = name;
        // Declared before the task that fills it in, so it is destroyed after the task.
        link::test::SendOutcome outcome;
        auto task = link::test::runSend(*deskLink, request, {}, outcome);
        // One send finishes before the next begins, which fixes the order of the receptions: the
        // photo is saved[0] and the document saved[1].
        ASSERT_TRUE(runEventLoopUntil([&] { return outcome.finished; })) << name.toStdString();
        ASSERT_EQ(outcome.error, std::nullopt) << name.toStdString();
    }
    // There is no further wait here: the phone must have reported each file as saved by the time
    // the desktop's send finished. The count also guards the indexing below.
    ASSERT_EQ(saved.size(), 2u);

    EXPECT_EQ(saved[0].destination, Destination::Photos);
    ASSERT_TRUE(saved[0].assetID);
    // Looks the photo up by the identifier the reception reported, which ties the event to what
    // the library really holds.
    const auto result = waitFor<photostore::FetchResultRef>([&](auto done) {
        libraries.photoStore->fetchAssets(QStringList{*saved[0].assetID}, std::move(done));
    });
    ASSERT_TRUE(result && result->count() == 1);
    const photostore::AssetRef photo = (*result)[0];
    EXPECT_EQ(photo->mediaType, photostore::MediaType::Image);
    EXPECT_EQ(photo->pixelSize, QSize(64, 48));
    ASSERT_EQ(photo->resources.size(), 1u);
    EXPECT_EQ(photo->resources[0].originalFilename, QStringLiteral("holiday.jpg"));
    EXPECT_EQ(photo->resources[0].typeIdentifier, QStringLiteral("public.jpeg"));
    // The picture must be stored byte for byte; one encoded again could have the same size and
    // type and still fail here.
    EXPECT_EQ(storedBytes(*libraries.photoStore, photo->resources[0]), jpeg);

    EXPECT_EQ(saved[1].destination, Destination::Files);
    EXPECT_EQ(saved[1].name, QStringLiteral("paper.pdf"));
    QFile placed(libraries.container->documents() + QStringLiteral("/paper.pdf"));
    ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
    // The document is checked both on disk and in the library's own listing, since either could be
    // right without the other.
    EXPECT_EQ(placed.readAll(), pdf);
    const auto listed = photos::test::finish(libraries.fileLibrary.files());
    ASSERT_TRUE(listed.value);
    ASSERT_EQ(listed.value->size(), 1u);
    EXPECT_EQ(listed.value->front().name, QStringLiteral("paper.pdf"));

    // Neither partial files nor the links made for the import stay behind.
    EXPECT_TRUE(
        QDir(phone.temporaryFolder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

} // namespace
} // namespace tavrin::storage::test
