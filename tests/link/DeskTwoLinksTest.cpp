// The desk receives on two links into its one Downloads folder: its link to the phone's application and
// its share receiver, which the phone's share tool reaches. Each writes and places its files on a worker
// of its own, so two files of one name may be placed at the same moment.

#include "link/pairing/LinkKeychain.h"
#include "support/PairedLinks.h"
#include "support/SendOutcome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace tavrin::link::test {
namespace {

using tavrin::test::runEventLoopUntil;

class DeskTwoLinks : public PairedLinks {
protected:
    DeskTwoLinks() {
        // The application leaves a copy of its pairing for the share tool.
        LinkKeychain(phone.keychain(), phone.bundle(), QStringLiteral("phone"), true)
            .copyPairingToShareKeychain(*PairingKey::fromSaved(kTestCode));
        startLinks();
        shareTool = phone.makeLink(Role::Phone, true);
        shareTool->setActive(true);
        scheduler.advance(3.0);
        for (const auto& [link, events] :
             {std::pair{deskLink.get(), &fromApp}, std::pair{deskLink->shareReceiver(), &fromShareTool}}) {
            QObject::connect(link, &TavrinLink::receptionEvent, [events = events](const FileReception& event) {
                if (event.kind == FileReception::Kind::Saved) {
                    events->push_back(event);
                }
            });
        }
    }

    ~DeskTwoLinks() override {
        shareTool.reset();
        phoneLink.reset();
        deskLink.reset();
    }

    FileSend request(const QString& name, const QByteArray& bytes) {
        const QString path = sources.file(QUuid::createUuid().toString(QUuid::WithoutBraces));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        FileSend send;
        send.path = path;
        send.name = name;
        return send;
    }

    static QByteArray readAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    tavrin::test::TestFolder sources;
    std::unique_ptr<TavrinLink> shareTool;
    std::vector<FileReception> fromApp;
    std::vector<FileReception> fromShareTool;
};

TEST_F(DeskTwoLinks, FilesOfOneNameFromTheApplicationAndTheShareToolLandApart) {
    ASSERT_TRUE(connected());
    ASSERT_EQ(shareTool->status(), Status::Connected);
    const QString downloads = desk.downloadsFolder();
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        QByteArray fromPhone(200000 + round, 'a');
        QByteArray shared(180000 + round, 's');
        SendOutcome appSent;
        SendOutcome shareSent;
        auto appTask = runSend(*phoneLink, request(QStringLiteral("photo.jpg"), fromPhone), {}, appSent);
        auto shareTask = runSend(*shareTool, request(QStringLiteral("photo.jpg"), shared), {}, shareSent);
        ASSERT_TRUE(runEventLoopUntil([&] {
            scheduler.runDue();
            return appSent.finished && shareSent.finished;
        }));
        EXPECT_EQ(appSent.error, std::nullopt);
        EXPECT_EQ(shareSent.error, std::nullopt);
        ASSERT_EQ(fromApp.size(), static_cast<std::size_t>(round));
        ASSERT_EQ(fromShareTool.size(), static_cast<std::size_t>(round));
        EXPECT_NE(fromApp.back().name, fromShareTool.back().name);
        EXPECT_EQ(readAll(downloads + u'/' + fromApp.back().name), fromPhone);
        EXPECT_EQ(readAll(downloads + u'/' + fromShareTool.back().name), shared);
    }
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden).size(), 6)
        << "every file under a name of its own, and no partial file left";
}

} // namespace
} // namespace tavrin::link::test
