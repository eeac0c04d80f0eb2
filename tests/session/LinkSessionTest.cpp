#include "session/LinkSession.h"

#include "link/connection/NetLinkNetwork.h"
#include "link/pairing/LinkDefaults.h"
#include "link/pairing/LinkKeychain.h"
#include "link/transfer/FileHeader.h"
#include "photos/MediaImport.h"
#include "photos/PhotosTestSupport.h"
#include "platform/net/Network.h"
#include "platform/pasteboard/MemoryPasteboard.h"
#include "support/LinkHarness.h"
#include "support/MediaFixtures.h"
#include "support/RawPeer.h"
#include "support/SendOutcome.h"
#include "support/TestFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <atomic>
#include <gtest/gtest.h>

namespace tavrin::session::test {
namespace {

class LinkSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Discovery stays inside the process: no daemon, no network.
        qputenv("TAVRIN_DNSSD_BACKEND", "in-process");
    }

    LinkSession::Opened open(link::Role role) {
        return LinkSession::open(
            {role, false, folder.path(), QStringLiteral("Ana phone"), std::nullopt, false}, pasteboard);
    }

    // The application's phone, paired with the desk, with its second link for another phone.
    LinkSession::Opened openApplicationPhone(const QString& dataFolder) {
        SessionOptions options{link::Role::Phone, false, dataFolder, QStringLiteral("Ana’s phone"),
                               link::test::kTestCode};
        options.withPhonePeer = true;
        return LinkSession::open(options, pasteboard);
    }

    // The paired desk, on the session's own network and discovery.
    static std::unique_ptr<link::test::Device> deskOn(LinkSession& session) {
        auto desk = std::make_unique<link::test::Device>(session.scheduler(), session.linkNetwork(),
                                                         QStringLiteral("Studio Mac"));
        desk->bundle().setIdentifier(QStringLiteral("local.tavrin.desktop"));
        desk->storePairing(link::Role::Mac, link::test::kTestCode);
        return desk;
    }

    tavrin::test::TestFolder folder;
    pasteboard::MemoryPasteboard pasteboard;
};

TEST_F(LinkSessionTest, ThePhoneStartsBeforeItsPhotoLibraryIsOpenAndAttachesItLater) {
    auto opened = open(link::Role::Phone);
    ASSERT_TRUE(opened.session) << opened.error.toStdString();
    std::optional<QString> problem;
    opened.session->onLibraryProblem([&](const QString& why) { problem = why; });
    // The library is read on its worker and handed over on a later turn.
    EXPECT_FALSE(opened.session->librariesReady());
    EXPECT_TRUE(tavrin::test::runEventLoopUntil([&] { return opened.session->librariesReady(); }));
    EXPECT_FALSE(problem);
}

TEST_F(LinkSessionTest, ThePeerHasNoLibrariesToWaitFor) {
    auto opened = open(link::Role::Mac);
    ASSERT_TRUE(opened.session) << opened.error.toStdString();
    EXPECT_TRUE(opened.session->librariesReady());
}

TEST_F(LinkSessionTest, APhotoLibraryThatCannotBeOpenedIsReportedAfterTheStart) {
    // A file where the library's folder belongs.
    QFile blocker(folder.path() + QStringLiteral("/PhotoLibrary"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto opened = open(link::Role::Phone);
    ASSERT_TRUE(opened.session) << opened.error.toStdString();
    std::optional<QString> problem;
    opened.session->onLibraryProblem([&](const QString& why) { problem = why; });
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return problem.has_value(); }));
    EXPECT_TRUE(problem->startsWith(QStringLiteral("cannot open the photo library in ") + folder.path()))
        << problem->toStdString();
    EXPECT_FALSE(opened.session->librariesReady());

    // Told at once to whoever asks after it is known.
    std::optional<QString> told;
    opened.session->onLibraryProblem([&](const QString& why) { told = why; });
    EXPECT_EQ(told, problem);
}

// The links, the root and the share tool read one permission: the photo library's own. Not while the
// library opens, nor while the user has not decided; read-write access granted, and taken away again.
TEST_F(LinkSessionTest, PhotosAccessIsThePhotoLibrarysPermission) {
    auto opened = open(link::Role::Phone);
    ASSERT_TRUE(opened.session) << opened.error.toStdString();
    LinkSession& session = *opened.session;
    EXPECT_FALSE(session.photoAccess().hasInteractiveAccess()) << "the library still opens";
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return session.librariesReady(); }));
    EXPECT_FALSE(session.photoAccess().hasInteractiveAccess()) << "not determined";

    const auto setReadWrite = [&](photostore::AuthorizationStatus status) {
        bool done = false;
        session.photoStore()->setAuthorizationStatus(photostore::AccessLevel::ReadWrite, status,
                                                     [&](std::optional<photostore::PhotoError>) { done = true; });
        ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return done; }));
    };
    setReadWrite(photostore::AuthorizationStatus::Authorized);
    EXPECT_TRUE(session.photoAccess().hasInteractiveAccess());

    // The share tool's session on the same data folder reads the same permission.
    SessionOptions sharing{link::Role::Phone, false, folder.path()};
    sharing.sharingOnly = true;
    auto share = LinkSession::open(sharing, pasteboard);
    ASSERT_TRUE(share.session) << share.error.toStdString();
    EXPECT_TRUE(share.session->photoAccess().hasInteractiveAccess());

    setReadWrite(photostore::AuthorizationStatus::Denied);
    EXPECT_FALSE(session.photoAccess().hasInteractiveAccess());
    EXPECT_FALSE(LinkSession::open(sharing, pasteboard).session->photoAccess().hasInteractiveAccess());
}

// The application's phone: its link to the desk and its link to another phone keep what they receive in
// the one set of libraries of its data folder.
TEST_F(LinkSessionTest, TheDeskAndTheOtherPhoneSendIntoTheSameLibraries) {
    using link::Role;
    using link::Status;
    auto opened = openApplicationPhone(folder.path());
    ASSERT_TRUE(opened.session) << opened.error.toStdString();
    LinkSession& session = *opened.session;
    ASSERT_TRUE(session.phonePeerLink());
    const auto peerKey = *link::PairingKey::fromSaved(QStringLiteral("ffeeddccbbaa99887766554433221100"));
    ASSERT_TRUE(link::LinkKeychain(session.keychain(), session.bundle(), QStringLiteral("phone-peer"), false)
                    .storePairing(peerKey));
    session.defaults().set(link::phonePeerListensKey(peerKey), true);

    auto desk = deskOn(session);
    link::test::Device bo{session.scheduler(), session.linkNetwork(), QStringLiteral("Bo’s phone")};
    bo.storePairing(Role::Phone, peerKey.code(), true);
    auto deskLink = desk->makeLink(Role::Mac);
    auto boLink = bo.makeLink(Role::Phone, false, true);
    const std::vector<link::TavrinLink*> links{&session.link(), session.phonePeerLink(), deskLink.get(),
                                               boLink.get()};
    for (link::TavrinLink* each : links) {
        each->setActive(true);
    }
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] {
        return std::all_of(links.begin(), links.end(),
                           [](const link::TavrinLink* each) { return each->status() == Status::Connected; });
    }));

    tavrin::test::TestFolder sources;
    const QByteArray fromDesk(100000, 'd');
    const QByteArray fromBo(90000, 'b');
    link::test::SendOutcome deskSent;
    link::test::SendOutcome boSent;
    std::vector<Task<>> sending;
    for (const auto& [sender, bytes, outcome] :
         {std::tuple{deskLink.get(), fromDesk, &deskSent}, std::tuple{boLink.get(), fromBo, &boSent}}) {
        QFile file(sources.file(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        link::FileSend request;
        request.path = file.fileName();
        request.name = QStringLiteral("notes.txt");
        sending.push_back(link::test::runSend(*sender, request, {}, *outcome));
    }
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return deskSent.finished && boSent.finished; }));
    EXPECT_EQ(deskSent.error, std::nullopt);
    EXPECT_EQ(boSent.error, std::nullopt);

    const QString documents = session.container().documents();
    const QStringList stored = QDir(documents).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(stored, QStringList({QStringLiteral("notes (2).txt"), QStringLiteral("notes.txt")}));
    QStringList contents;
    for (const QString& name : stored) {
        QFile file(documents + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents.push_back(QString::fromLatin1(file.readAll()));
    }
    contents.sort();
    EXPECT_EQ(contents, QStringList({QString::fromLatin1(fromBo), QString::fromLatin1(fromDesk)}));
    EXPECT_TRUE(QDir(session.container().tmp())
                    .entryList({QStringLiteral(".tavrin-vask-*.part")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
}

// The application quits while a file from the desk is under way: the session goes before its link hears
// that the desk went too, then the program runs what was left queued, as it does on its way out. The
// desk, played byte by byte, runs on a network of its own that only shares the session's discovery, as
// another device would. No partial file stays, and whatever reached Documents is whole.
TEST_F(LinkSessionTest, QuittingMidReceptionLeavesNoPartialFile) {
    const struct {
        const char* name;
        bool everyByteSent;
    } cases[] = {{"in the middle of the file", false}, {"once every byte is written", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = openApplicationPhone(folder.file(QString::fromLatin1(c.name)));
        ASSERT_TRUE(opened.session) << opened.error.toStdString();
        const QString tmp = opened.session->container().tmp();
        const QString documents = opened.session->container().documents();
        opened.session->link().setActive(true);
        ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return opened.session->link().isActive(); }));

        net::Network deskNetwork(&opened.session->discovery());
        link::NetLinkNetwork deskLinks(deskNetwork, opened.session->discovery());
        Bundle deskBundle = Bundle::compiledDefaults();
        deskBundle.setIdentifier(QStringLiteral("local.tavrin.desktop"));
        const auto key = *link::PairingKey::fromSaved(link::test::kTestCode);
        auto desk = std::make_unique<link::test::RawPeer>(
            deskLinks, net::ServiceEndpoint{{key.serviceName(), QStringLiteral("_tavrin-vask._tcp")}, {}},
            key.tlsSettings({}, deskBundle));
        ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return desk->isReady(); }));
        desk->send(QByteArray("\x00\x02", 2));
        ASSERT_TRUE(tavrin::test::runEventLoopUntil(
            [&] { return opened.session->link().status() == link::Status::Connected; }));

        const qint64 size = 300000;
        const QByteArray frames = link::test::RawPeer::fileFrames(
            link::FileHeader{QStringLiteral("big.bin"), size, std::nullopt, true, {}}, QByteArray(size, 'd'));
        desk->send(c.everyByteSent ? frames : frames.left(frames.size() / 2));
        const auto partials = [&tmp] {
            return QDir(tmp).entryInfoList({QStringLiteral(".tavrin-vask-*.part")},
                                           QDir::Files | QDir::Hidden);
        };
        ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] {
            const auto found = partials();
            return found.size() == 1 && (!c.everyByteSent || found[0].size() == size);
        }));

        opened.session.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A worker may still be syncing the file as the session goes; its record lets go of the partial
        // file when the worker's answer comes (a program that has exited by then leaves the file to the
        // sweep of its next start).
        EXPECT_TRUE(tavrin::test::runEventLoopUntil([&] { return partials().isEmpty(); }));
        for (const QFileInfo& stored : QDir(documents).entryInfoList(QDir::Files)) {
            EXPECT_EQ(stored.size(), size) << stored.fileName().toStdString();
        }
        desk.reset();
    }
}

// A process that dies while the photo library commits an import leaves the import's temporary files in
// tmp as they were at that moment. That moment is copied into a second data folder, whose session then
// starts as the next run would: nothing of the photo stays in its tmp. A session that starts on the
// same data folder while the import is live leaves that import be, and it succeeds.
TEST_F(LinkSessionTest, TheNextStartClearsWhatAPhotoImportCutShortLeftInTmp) {
    const QString received = QStringLiteral(".tavrin-vask-") +
                             QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".part");
    const struct {
        const char* name;
        bool trialCube;
    } cases[] = {{"a received photo", false}, {"the pairing cube", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString running = folder.file(QStringLiteral("running ") + QString::fromLatin1(c.name));
        const QString crashed = folder.file(QStringLiteral("crashed ") + QString::fromLatin1(c.name));
        const auto runningContainer = AppContainer::open(running);
        const auto crashedContainer = AppContainer::open(crashed);
        ASSERT_TRUE(runningContainer && crashedContainer);
        const QString tmp = runningContainer->tmp();

        // The crash: whatever tmp holds while the library commits, the last commit's copy kept.
        std::atomic<bool> importing = false;
        const auto midCommit = [&] {
            if (importing) {
                QDir(crashedContainer->tmp()).removeRecursively();
                tavrin::test::copyTree(tmp, crashedContainer->tmp());
            }
        };
        // The user is asked for add-only access once the import's link is made; meanwhile another session
        // starts on the same data folder and sweeps its tmp.
        std::unique_ptr<LinkSession> alongside;
        const auto prompt = [&](photostore::AccessLevel,
                                std::function<void(photostore::AuthorizationStatus)> answer) {
            alongside = LinkSession::open({link::Role::Phone, false, running, QStringLiteral("Ana phone")},
                                          pasteboard)
                            .session;
            answer(photostore::AuthorizationStatus::Authorized);
        };
        photos::test::Library photos({.askForAccess = prompt, .beforeCommit = midCommit});
        photos.setStatus(photostore::AccessLevel::ReadWrite, photostore::AuthorizationStatus::Authorized);
        const QString path = tmp + u'/' + (c.trialCube ? QStringLiteral("cube.png") : received);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(photostore::test::image("png", QSize(16, 16)));
        file.close();

        SerialExecutor prober("test-prober");
        importing = true;
        const auto imported = c.trialCube ? photos::test::finish([&]() -> Task<std::optional<QString>> {
            co_return co_await photos::MediaImport::importTrialCube(*photos.app, prober, path, tmp);
        }())
                                          : photos::test::finish(photos::MediaImport::importMediaIfNeeded(
                                                *photos.app, prober, path, QStringLiteral("photo.png")));
        importing = false;
        ASSERT_TRUE(alongside);
        ASSERT_FALSE(imported.error) << imported.message();
        ASSERT_TRUE(imported.value && *imported.value);
        alongside.reset();
        EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QFileInfo(path).fileName()});

        auto opened = LinkSession::open(
            {link::Role::Phone, false, crashed, QStringLiteral("Ana phone"), link::test::kTestCode, false},
            pasteboard);
        ASSERT_TRUE(opened.session) << opened.error.toStdString();
        // The link sweeps its own partial files as it goes active.
        opened.session->link().setActive(true);
        ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return opened.session->link().isActive(); }));
        QStringList left =
            QDir(crashedContainer->tmp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral("cube.png")); // the cube's owner disposes of its artwork
        EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(", ")).toStdString();
    }
}

} // namespace
} // namespace tavrin::session::test
