// The application's phone runs two links, to the desk and to another phone, that receive into one store:
// the same folder of partial files and the same photo and file libraries, reached through the store that
// waits while the libraries open. Here both receive at once.

#include "link/pairing/LinkDefaults.h"
#include "link/protocol/FileMessage.h"
#include "link/transfer/FileHeader.h"
#include "photos/PhotosTestSupport.h"
#include "session/DeferredIncomingFileStore.h"
#include "storage/PhoneLibraries.h"
#include "support/LinkHarness.h"
#include "support/MediaFixtures.h"
#include "support/RawPeer.h"
#include "support/SendOutcome.h"
#include "support/SentFrames.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace tavrin::session::test {
namespace {

using link::Destination;
using link::FileHeader;
using link::FileReception;
using link::PreviewArrival;
using link::Role;
using link::Status;
using link::TavrinLink;

const QString kPeerCode = QStringLiteral("ffeeddccbbaa99887766554433221100");

// Bytes that differ with `seed`, so two senders' files tell apart.
QByteArray pattern(qsizetype size, int seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251 + seed * 101) & 0xFF);
    }
    return bytes;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList visibleFiles(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QStringList everything(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// What one of the phone's links told the interface.
struct Heard {
    std::vector<FileReception> events;
    std::vector<PreviewArrival> arrivals;

    void listen(TavrinLink& link) {
        QObject::connect(&link, &TavrinLink::receptionEvent,
                         [this](const FileReception& event) { events.push_back(event); });
        QObject::connect(&link, &TavrinLink::batches, [this](const std::vector<PreviewArrival>& batch) {
            arrivals.insert(arrivals.end(), batch.begin(), batch.end());
        });
    }

    std::vector<FileReception> saved() const {
        std::vector<FileReception> found;
        std::copy_if(events.begin(), events.end(), std::back_inserter(found),
                     [](const FileReception& event) { return event.kind == FileReception::Kind::Saved; });
        return found;
    }
};

// Counts the files handed to the store it passes them on to: a file counted has been written whole and
// waits for the store's answer.
class CountingStore final : public link::IncomingFileStore {
public:
    explicit CountingStore(link::IncomingFileStore& next) : next_(next) {}

    Task<std::optional<QString>> importMedia(QString path, QString name, CancellationToken token) override {
        ++handed;
        return next_.importMedia(std::move(path), std::move(name), std::move(token));
    }
    Task<QString> publishToLibrary(QString path, QString name, CancellationToken token) override {
        return next_.publishToLibrary(std::move(path), std::move(name), std::move(token));
    }

    int handed = 0;

private:
    link::IncomingFileStore& next_;
};

// A send of the other phone, kept with its outcome until it ends.
struct Sending {
    link::test::SendOutcome outcome;
    Task<> task;
};

// Ana's phone with its two links: to a desk the test plays byte by byte, and to Bo's phone, which sends
// with a real link. Both of Ana's links share her folder of partial files and one store, as the session
// makes them: the waiting store in front of the real libraries, which the test attaches when it likes.
class TwoLinksOneStore : public ::testing::Test {
protected:
    TwoLinksOneStore() {
        desk.bundle().setIdentifier(QStringLiteral("local.tavrin.desktop"));
        ana.storePairing(Role::Phone, link::test::kTestCode);
        ana.storePairing(Role::Phone, kPeerCode, true);
        bo.storePairing(Role::Phone, kPeerCode, true);
        ana.defaults().set(link::phonePeerListensKey(peerKey), true);
        ana.setIncomingFileStore(&counting);

        deskLink = ana.makeLink(Role::Phone);
        peerLink = ana.makeLink(Role::Phone, false, true);
        boLink = bo.makeLink(Role::Phone, false, true);
        fromDesk.listen(*deskLink);
        fromBo.listen(*peerLink);
        for (TavrinLink* link : {deskLink.get(), peerLink.get(), boLink.get()}) {
            link->setActive(true);
        }
        scheduler.advance(3.0);
        deskPeer = link::test::RawPeer::connectAsDesk(network, scheduler, deskKey, desk.bundle());
        deskPeer->takeReceived();
    }

    // As the session ends: the phone-peer link, then the desk's, before the store and the libraries.
    ~TwoLinksOneStore() override {
        boLink.reset();
        peerLink.reset();
        deskLink.reset();
        deskPeer.reset();
    }

    void SetUp() override { ASSERT_TRUE(connected()); }

    bool connected() const {
        return deskLink->status() == Status::Connected && peerLink->status() == Status::Connected &&
               boLink->status() == Status::Connected;
    }

    bool drive(const std::function<bool()>& done) {
        return tavrin::test::runEventLoopUntil([&] {
            scheduler.runDue();
            return done();
        });
    }

    static QByteArray deskFile(const QString& name, const QByteArray& bytes, bool final = true,
                               std::optional<QUuid> itemID = std::nullopt) {
        return link::test::RawPeer::fileFrames(FileHeader{name, bytes.size(), std::nullopt, final, itemID},
                                               bytes);
    }

    // The phone's answers to the desk's files so far: saved or failed.
    std::vector<link::FileMessage> deskAnswers() {
        std::vector<link::FileMessage> answers;
        for (const link::FileMessage type : link::test::parseSentFrames(deskPeer->takeReceived()).types) {
            if (type == link::FileMessage::FileSaved || type == link::FileMessage::FileSaveFailed) {
                answers.push_back(type);
            }
        }
        return answers;
    }

    std::unique_ptr<Sending> boSends(const QString& name, const QByteArray& bytes, bool final = true,
                                     std::optional<QUuid> itemID = std::nullopt) {
        const QString path = sources.file(QUuid::createUuid().toString(QUuid::WithoutBraces));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        link::FileSend request;
        request.path = path;
        request.name = name;
        request.final = final;
        request.itemID = itemID;
        auto sending = std::make_unique<Sending>();
        sending->task = link::test::runSend(*boLink, request, {}, sending->outcome);
        return sending;
    }

    QStringList partialFiles() const {
        return QDir(ana.temporaryFolder())
            .entryList({QStringLiteral(".tavrin-vask-*.part")}, QDir::Files | QDir::Hidden);
    }

    QString documents() const { return libraries.container->documents(); }

    photostore::AssetRef asset(const QString& identifier) {
        const auto result = photos::test::waitFor<photostore::FetchResultRef>(
            [&](auto done) { libraries.photoStore->fetchAssets(QStringList{identifier}, std::move(done)); });
        return result && result->count() == 1 ? (*result)[0] : nullptr;
    }

    QStringList libraryNames() {
        const auto listed = photos::test::finish(libraries.fileLibrary.files());
        QStringList names;
        for (const auto& entry : listed.value.value_or(std::vector<files::TavrinFileEntry>{})) {
            names.push_back(entry.name);
        }
        names.sort();
        return names;
    }

    const link::PairingKey deskKey = *link::PairingKey::fromSaved(link::test::kTestCode);
    const link::PairingKey peerKey = *link::PairingKey::fromSaved(kPeerCode);

    tavrin::test::TestFolder folder;
    tavrin::test::TestFolder sources;
    storage::test::PhoneLibraries libraries{folder.file(QStringLiteral("ana"))};

    ManualScheduler scheduler;
    DeferredIncomingFileStore store{scheduler};
    CountingStore counting{store};
    link::test::MemoryNetwork network{scheduler};
    link::test::Device ana{scheduler, network, QStringLiteral("Ana’s phone")};
    link::test::Device desk{scheduler, network, QStringLiteral("Studio Mac")};
    link::test::Device bo{scheduler, network, QStringLiteral("Bo’s phone")};
    Heard fromDesk;
    Heard fromBo;
    std::unique_ptr<link::test::RawPeer> deskPeer;
    std::unique_ptr<TavrinLink> deskLink;
    std::unique_ptr<TavrinLink> peerLink;
    std::unique_ptr<TavrinLink> boLink;
};

// The phone's two peers send a file of the same name at once: the desk's is still open while the other
// phone's arrives. Each lands under its own name with its own bytes, and each link tells of its own.
struct SameName {
    const char* name;
    QString filename;
    bool librariesOpenFirst;
};

std::string sameNameCase(const ::testing::TestParamInfo<SameName>& info) {
    return info.param.name;
}

class SameNameFromBoth : public TwoLinksOneStore, public ::testing::WithParamInterface<SameName> {};

TEST_P(SameNameFromBoth, LandAsTwoItemsEachWithItsOwnBytes) {
    const SameName& c = GetParam();
    const bool photo = c.filename.endsWith(QLatin1String(".jpg"));
    const QByteArray deskBytes = photo ? photostore::test::image("jpeg", QSize(64, 48)) : pattern(200000, 1);
    const QByteArray boBytes =
        photo ? photostore::test::image("jpeg", QSize(40, 30), Qt::green, Qt::yellow) : pattern(150000, 2);
    if (c.librariesOpenFirst) {
        store.attach(libraries.incoming);
    }
    const QByteArray deskFrames = deskFile(c.filename, deskBytes);
    const qsizetype open = deskFrames.size() / 2; // the desk's file stops halfway
    deskPeer->send(deskFrames.left(open));
    ASSERT_TRUE(drive([&] { return partialFiles().size() == 1; }));
    const auto sending = boSends(c.filename, boBytes);
    ASSERT_TRUE(
        drive([&] { return c.librariesOpenFirst ? sending->outcome.finished : counting.handed == 1; }));
    EXPECT_EQ(partialFiles().size(), c.librariesOpenFirst ? 1u : 2u) << "the desk's file is still open";

    deskPeer->send(deskFrames.mid(open));
    if (!c.librariesOpenFirst) {
        store.attach(libraries.incoming);
    }
    ASSERT_TRUE(drive([&] { return sending->outcome.finished && !fromDesk.saved().empty(); }));
    EXPECT_EQ(sending->outcome.error, std::nullopt);
    EXPECT_EQ(deskAnswers(), std::vector{link::FileMessage::FileSaved});
    ASSERT_EQ(fromDesk.saved().size(), 1u);
    ASSERT_EQ(fromBo.saved().size(), 1u);
    const FileReception deskSaved = fromDesk.saved()[0];
    const FileReception boSaved = fromBo.saved()[0];

    if (photo) {
        EXPECT_EQ(deskSaved.destination, Destination::Photos);
        EXPECT_EQ(boSaved.destination, Destination::Photos);
        ASSERT_TRUE(deskSaved.assetID && boSaved.assetID);
        EXPECT_NE(*deskSaved.assetID, *boSaved.assetID);
        for (const auto& [saved, size] :
             {std::pair{deskSaved, QSize(64, 48)}, std::pair{boSaved, QSize(40, 30)}}) {
            const photostore::AssetRef stored = asset(*saved.assetID);
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->pixelSize, size) << "each link's asset is the picture it received";
            ASSERT_EQ(stored->resources.size(), 1u);
            EXPECT_EQ(stored->resources[0].originalFilename, c.filename);
        }
    } else {
        const QString numbered = QStringLiteral("notes (2).txt");
        QStringList names{deskSaved.name, boSaved.name};
        names.sort();
        EXPECT_EQ(names, QStringList({numbered, c.filename}));
        EXPECT_EQ(readAll(documents() + u'/' + deskSaved.name), deskBytes);
        EXPECT_EQ(readAll(documents() + u'/' + boSaved.name), boBytes);
        EXPECT_EQ(visibleFiles(documents()), QStringList({numbered, c.filename}));
        EXPECT_EQ(libraryNames(), QStringList({numbered, c.filename}));
        ASSERT_EQ(fromDesk.arrivals.size(), 1u);
        ASSERT_EQ(fromBo.arrivals.size(), 1u);
        EXPECT_EQ(fromDesk.arrivals[0].filePath, documents() + u'/' + deskSaved.name);
        EXPECT_EQ(fromBo.arrivals[0].filePath, documents() + u'/' + boSaved.name);
    }
    ASSERT_EQ(fromDesk.arrivals.size(), 1u);
    ASSERT_EQ(fromBo.arrivals.size(), 1u);
    EXPECT_EQ(fromDesk.arrivals[0].edge, link::TavrinFilePreview::Edge::Left);
    EXPECT_EQ(fromBo.arrivals[0].edge, link::TavrinFilePreview::Edge::Right);
    EXPECT_EQ(everything(ana.temporaryFolder()), QStringList()) << "no partial file or import link stays";
}

INSTANTIATE_TEST_SUITE_P(Cases, SameNameFromBoth,
                         ::testing::Values(SameName{"FilesWhileTheLibrariesOpen", QStringLiteral("notes.txt"),
                                                    false},
                                           SameName{"FilesOnceOpen", QStringLiteral("notes.txt"), true},
                                           SameName{"PhotosOnceOpen", QStringLiteral("holiday.jpg"), true}),
                         sameNameCase);

// How one of the phone's links ends while both receive.
enum class LinkEnd {
    DeskCutMidFile,
    DeskCutWhileItsFileWaits,
    DeskLinkForgetsItsPairing,
    // Going inactive and back, which also clears the folder of partial files an earlier run left.
    DeskLinkRestarts,
    PeerLinkForgetsItsPairing,
    // The other phone forgets this one, which it then tells over the unpairing exchange.
    OtherPhoneForgetsThisOne,
    BothLinksGoAsTheApplicationQuits,
};

std::string linkEndName(const ::testing::TestParamInfo<LinkEnd>& info) {
    constexpr const char* kNames[] = {"DeskCutMidFile",
                                      "DeskCutWhileItsFileWaits",
                                      "DeskLinkForgetsItsPairing",
                                      "DeskLinkRestarts",
                                      "PeerLinkForgetsItsPairing",
                                      "OtherPhoneForgetsThisOne",
                                      "BothLinksGoAsTheApplicationQuits"};
    return kNames[static_cast<int>(info.param)];
}

class OneLinkEnds : public TwoLinksOneStore, public ::testing::WithParamInterface<LinkEnd> {};

// The desk's file and the other phone's are both in the store's folder when one of the links ends;
// the ended one leaves nothing, and the other still lands its file whole under its own name.
TEST_P(OneLinkEnds, TheOtherLinksFileLandsWholeAndNothingIsLeft) {
    const LinkEnd end = GetParam();
    const QByteArray deskBytes = pattern(200000, 1);
    const QByteArray boBytes = pattern(150000, 2);
    const QString name = QStringLiteral("big.bin");
    const bool deskSendsAll = end == LinkEnd::DeskCutWhileItsFileWaits;
    const QByteArray deskFrames = deskFile(name, deskBytes);
    const qsizetype open = deskSendsAll ? deskFrames.size() : deskFrames.size() / 2;
    deskPeer->send(deskFrames.left(open));
    const auto sending = boSends(name, boBytes);
    // The store is still opening: what is whole waits for it, the desk's first chunk for the rest.
    ASSERT_TRUE(drive([&] { return counting.handed == (deskSendsAll ? 2 : 1); }));
    ASSERT_EQ(partialFiles().size(), 2u);

    switch (end) {
    case LinkEnd::DeskCutMidFile:
    case LinkEnd::DeskCutWhileItsFileWaits:
        deskPeer->cancel();
        break;
    case LinkEnd::DeskLinkForgetsItsPairing:
        ASSERT_TRUE(deskLink->revokePairing());
        break;
    case LinkEnd::DeskLinkRestarts:
        deskLink->setActive(false);
        deskLink->setActive(true);
        break;
    case LinkEnd::PeerLinkForgetsItsPairing:
        ASSERT_TRUE(peerLink->revokePairing());
        break;
    case LinkEnd::OtherPhoneForgetsThisOne:
        ASSERT_TRUE(boLink->revokePairing());
        break;
    case LinkEnd::BothLinksGoAsTheApplicationQuits:
        peerLink.reset();
        deskLink.reset();
        break;
    }
    const bool deskSurvives =
        end == LinkEnd::PeerLinkForgetsItsPairing || end == LinkEnd::OtherPhoneForgetsThisOne;
    const bool boSurvives = !deskSurvives && end != LinkEnd::BothLinksGoAsTheApplicationQuits;
    if (deskSurvives) {
        deskPeer->send(deskFrames.mid(open));
    }
    store.attach(libraries.incoming);
    ASSERT_TRUE(drive([&] {
        return sending->outcome.finished && (!deskSurvives || !fromDesk.saved().empty()) &&
               everything(ana.temporaryFolder()).isEmpty();
    }));

    EXPECT_EQ(sending->outcome.error,
              boSurvives ? std::nullopt : std::optional(link::FileTransferError::Disconnected));
    const QStringList landed = deskSurvives || boSurvives ? QStringList{name} : QStringList{};
    EXPECT_EQ(visibleFiles(documents()), landed);
    EXPECT_EQ(libraryNames(), landed);
    if (!landed.isEmpty()) {
        EXPECT_EQ(readAll(documents() + u'/' + name), deskSurvives ? deskBytes : boBytes);
    }
    // What each of the phone's links told: its file saved, or its reception interrupted.
    for (const auto& [link, heard, survives] : {std::tuple{deskLink.get(), &fromDesk, deskSurvives},
                                                std::tuple{peerLink.get(), &fromBo, boSurvives}}) {
        if (link) {
            ASSERT_FALSE(heard->events.empty());
            EXPECT_EQ(heard->saved().size(), survives ? 1u : 0u);
            EXPECT_EQ(heard->events.back().kind,
                      survives ? FileReception::Kind::Saved : FileReception::Kind::Interrupted);
        }
    }
    EXPECT_EQ(deskAnswers(),
              deskSurvives ? std::vector{link::FileMessage::FileSaved} : std::vector<link::FileMessage>{})
        << "the desk hears of its file only when it was saved";
    EXPECT_EQ(everything(ana.temporaryFolder()), QStringList());

    // A pairing forgotten on one link leaves the other link's alone.
    if (end == LinkEnd::OtherPhoneForgetsThisOne) {
        scheduler.advance(3.0);
        EXPECT_EQ(peerLink->pairedKey(), std::nullopt) << "told by the other phone";
    }
    if (deskLink) {
        EXPECT_EQ(deskLink->pairedKey(),
                  end == LinkEnd::DeskLinkForgetsItsPairing ? std::nullopt : std::optional(deskKey));
    }
    if (peerLink) {
        EXPECT_EQ(peerLink->pairedKey(), deskSurvives ? std::nullopt : std::optional(peerKey));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OneLinkEnds,
                         ::testing::Values(LinkEnd::DeskCutMidFile, LinkEnd::DeskCutWhileItsFileWaits,
                                           LinkEnd::DeskLinkForgetsItsPairing, LinkEnd::DeskLinkRestarts,
                                           LinkEnd::PeerLinkForgetsItsPairing,
                                           LinkEnd::OtherPhoneForgetsThisOne,
                                           LinkEnd::BothLinksGoAsTheApplicationQuits),
                         linkEndName);

// Both peers send a batch of two files whose items carry the same identifiers, their files taking turns.
// Each link keeps its own batch: one's last file does not close the other's, and every arrival is of the
// link's own file, on the link's own edge.
TEST_F(TwoLinksOneStore, BatchesWithTheSameItemIdentifiersStayApart) {
    store.attach(libraries.incoming);
    const QUuid first = QUuid::createUuid();
    const QUuid last = QUuid::createUuid();
    const QByteArray deskFirst = pattern(70000, 1);
    const QByteArray deskLast = pattern(300, 3);
    const QByteArray boFirst = pattern(80000, 2);
    const QByteArray boLast = pattern(400, 4);

    deskPeer->send(deskFile(QStringLiteral("a.bin"), deskFirst, false, first));
    ASSERT_TRUE(drive([&] { return fromDesk.saved().size() == 1; }));
    const auto boSendsFirst = boSends(QStringLiteral("a.bin"), boFirst, false, first);
    ASSERT_TRUE(drive([&] { return boSendsFirst->outcome.finished; }));
    deskPeer->send(deskFile(QStringLiteral("b.bin"), deskLast, true, last));
    ASSERT_TRUE(drive([&] { return fromDesk.saved().size() == 2; }));
    EXPECT_FALSE(deskLink->isTransferring());
    EXPECT_TRUE(peerLink->isTransferring()) << "the other phone's batch is still open";
    const auto boSendsLast = boSends(QStringLiteral("b.bin"), boLast, true, last);
    ASSERT_TRUE(drive([&] { return boSendsLast->outcome.finished; }));
    EXPECT_EQ(boSendsFirst->outcome.error, std::nullopt);
    EXPECT_EQ(boSendsLast->outcome.error, std::nullopt);
    EXPECT_FALSE(peerLink->isTransferring());

    for (const auto& [heard, sent, edge] :
         {std::tuple{&fromDesk, std::vector{deskFirst, deskLast}, link::TavrinFilePreview::Edge::Left},
          std::tuple{&fromBo, std::vector{boFirst, boLast}, link::TavrinFilePreview::Edge::Right}}) {
        const std::vector<FileReception> saved = heard->saved();
        ASSERT_EQ(saved.size(), 2u);
        EXPECT_FALSE(saved[0].final);
        EXPECT_TRUE(saved[1].final);
        ASSERT_EQ(heard->arrivals.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(heard->arrivals[i].filePath);
            EXPECT_EQ(readAll(*heard->arrivals[i].filePath), sent[i]);
            EXPECT_EQ(heard->arrivals[i].edge, edge);
        }
    }
    EXPECT_EQ(visibleFiles(documents()), QStringList({QStringLiteral("a (2).bin"), QStringLiteral("a.bin"),
                                                      QStringLiteral("b (2).bin"), QStringLiteral("b.bin")}));
    EXPECT_EQ(everything(ana.temporaryFolder()), QStringList());
}

} // namespace
} // namespace tavrin::session::test
