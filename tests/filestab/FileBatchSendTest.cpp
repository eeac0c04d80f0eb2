/*
 * Runs whole batches of files over a fake link on virtual time, then checks the gate that decides
 * whether sending may begin and the words that announce its success. The fixture makes cards,
 * hands them with a staging function to sendFileBatch and records what was staged, sent and
 * confirmed. The batch has two phases, staging and then sending, and a failure in either aborts it
 * once. Tests set the link's fields or the list of unreadable paths before calling run, and read
 * the records after it.
 */
#include "../lift/LiftFixture.h"
#include "FileTestEntries.h"
#include "filestab/FileBatchSend.h"
#include "link/transfer/FileTransferError.h"

#include <gtest/gtest.h>

namespace tavrin::filestab {
namespace {

using link::FileTransferError;
using link::Status;
using filetest::entry;

// A link that takes each file in 0.1 s of virtual time; `afterFile` runs once a file was taken.
class FakeBatchLink final : public FileBatchLink {
public:
    explicit FakeBatchLink(Scheduler& scheduler) : scheduler_(scheduler) {}
    link::Role role() const override { return link::Role::Phone; }
    link::Status status() const override { return linkStatus; }
    bool supportsBatches() const override { return batches; }
    bool phonePeer() const override { return toPhone; }
    Task<std::optional<double>> sendFile(link::FileSend request, CancellationToken token) override {
        co_await sleepFor(scheduler_, 0.1, token);
        // Recorded before the hook runs, so the count passed to it includes this file. A hook can
        // therefore change the link's state exactly between two files.
        sent.push_back(request);
        if (afterFile) {
            afterFile(sent.size());
        }
        co_return scheduler_.clock().mediaTime();
    }
    void abortOutgoingBatch() override { ++aborts; }

    // The defaults describe a connected Mac that supports batches, so a test sets just what it
    // wants to be different.
    Status linkStatus = Status::Connected;
    bool batches = true;
    bool toPhone = false;
    std::function<void(std::size_t)> afterFile;
    std::vector<link::FileSend> sent;
    int aborts = 0;

private:
    Scheduler& scheduler_;
};

struct SendFixture {
    // Declared before the link, which takes a reference to it on construction.
    ManualScheduler scheduler;
    FakeBatchLink link{scheduler};
    QSet<QString> unstageable;
    std::vector<QString> staged;
    std::vector<QUuid> confirmed;
    // The outer optional says whether the batch ended without an error, the inner one is the time
    // it returned, which may itself be empty.
    std::optional<std::optional<double>> result;
    std::exception_ptr error;

    std::vector<FileCard> cards(int count) {
        std::vector<FileCard> made;
        for (int i = 1; i <= count; ++i) {
            made.push_back({QUuid::createUuid(), entry(QStringLiteral("f%1.txt").arg(i))});
        }
        return made;
    }

    void run(std::vector<FileCard> list) {
        auto stage = [this](files::TavrinFileEntry::ID id, CancellationToken) -> Task<files::TransferSourcePtr> {
            const QString path = id.documentPath();
            if (unstageable.contains(path)) {
                // Thrown before the path is noted, so the staged list holds successes alone.
                throw std::runtime_error("unreadable");
            }
            staged.push_back(path);
            co_return std::make_shared<files::TavrinTransferSource>(path, std::nullopt);
        };
        // Captures nothing: the coroutine goes on after its first suspension, and parameters stay
        // in its frame for as long as it needs them.
        auto body = [](SendFixture* f, std::vector<FileCard> cards, StageFile staging) -> Task<> {
            try {
                auto sending = sendFileBatch(
                    std::move(cards), std::move(staging), f->link,
                    [f](const QUuid& id, std::optional<double>) { f->confirmed.push_back(id); }, {});
                f->result = co_await std::move(sending);
            } catch (...) {
                f->error = std::current_exception();
            }
        };
        detach(body(this, std::move(list), std::move(stage)));
        // Five files, the largest batch here, take 0.5 s of virtual time, so ten seconds let the
        // batch end or fail before run returns.
        scheduler.advance(10);
    }

    // Rethrows the stored exception to get at its type. Without an error, or with one of another
    // kind such as the staging failure, the answer is empty.
    std::optional<FileTransferError> transferError() const {
        try {
            if (error) {
                std::rethrow_exception(error);
            }
        } catch (const link::FileTransferFailure& failure) {
            return failure.error();
        } catch (...) {
        }
        return std::nullopt;
    }
};

TEST(FileBatchSend, SendsEveryFileInOrderAndTheLastClosesTheBatch) {
    SendFixture f;
    const auto cards = f.cards(3);
    f.run(cards);
    ASSERT_TRUE(f.result);
    ASSERT_EQ(f.link.sent.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f.link.sent[i].itemID, cards[i].id);
        EXPECT_EQ(f.link.sent[i].name, cards[i].file.name);
        EXPECT_TRUE(f.link.sent[i].allowEmpty);
        // Just the last of the three carries the final mark, which tells the peer that the batch
        // is complete.
        EXPECT_EQ(f.link.sent[i].final, i == 2);
    }
    EXPECT_EQ(f.confirmed, (std::vector<QUuid>{cards[0].id, cards[1].id, cards[2].id}));
    // The time returned is that of the last file: three sends of 0.1 s on a clock that starts at
    // 1000.
    EXPECT_NEAR(**f.result, 1000.3, 1e-9);
}

TEST(FileBatchSend, AStagingErrorSendsNothing) {
    SendFixture f;
    const auto cards = f.cards(5);
    f.unstageable = {cards[2].file.id.documentPath()};
    f.run(cards);
    EXPECT_TRUE(f.error);
    // The third of five cards fails, so two were staged and the remaining two were not tried.
    // Nothing was sent, as staging comes before the first send, yet the abort is still made.
    EXPECT_EQ(f.staged.size(), 2u);
    EXPECT_TRUE(f.link.sent.empty());
    EXPECT_EQ(f.link.aborts, 1);
}

TEST(FileBatchSend, ADisconnectAfterTwoFilesAbortsTheBatch) {
    SendFixture f;
    f.link.afterFile = [&f](std::size_t sent) {
        if (sent == 2) {
            // The status changes while the second send is ending. That file is still confirmed,
            // and the third is not sent.
            f.link.linkStatus = Status::Disconnected;
        }
    };
    const auto cards = f.cards(4);
    f.run(cards);
    EXPECT_EQ(f.transferError(), FileTransferError::Disconnected);
    EXPECT_EQ(f.link.sent.size(), 2u);
    EXPECT_EQ(f.confirmed.size(), 2u);
    EXPECT_EQ(f.link.aborts, 1);
    EXPECT_EQ(link::description(*f.transferError()), QStringLiteral("Connect both devices and try again."));
}

TEST(FileBatchSend, APeerWithoutBatchesIsToldToUpdateItsOwnSide) {
    for (const bool toPhone : {false, true}) {
        SendFixture f;
        f.link.batches = false;
        f.link.toPhone = toPhone;
        f.run(f.cards(1));
        // The error names the receiving side, as that is the device lacking batches.
        EXPECT_EQ(f.transferError(), toPhone ? FileTransferError::UpdatePhone : FileTransferError::UpdateMac);
    }
}

TEST(SendGate, DecidesByPairingAndStatus) {
    using Verdict = SendGate::Verdict;
    struct Case {
        const char* name;
        bool toPhone;
        bool paired;
        Status status;
        bool batches;
        bool queueIdle;
        Verdict verdict;
        // The message for the user, empty where the verdict needs none. A refusal can lack one
        // too, as in the last row.
        std::optional<QString> failure;
    };
    const QString disconnected = QStringLiteral("Connect both devices and try again.");
    // For a paired desktop, being disconnected does not stop the send, but pairing still under way
    // does. Without a pairing the verdict is a setup step that depends on the direction, unless
    // the queue is busy: the same unpaired phone then gets a silent refusal.
    const Case cases[] = {
        {"connected desktop", false, true, Status::Connected, true, true, Verdict::Send, {}},
        {"paired desktop waits for its connection", false, true, Status::Disconnected, true, true, Verdict::Send, {}},
        {"desktop without batches", false, true, Status::Connected, false, true, Verdict::Refused,
         QStringLiteral("Update Tavrin on your Mac to send files.")},
        {"phone without batches", true, true, Status::Connected, false, true, Verdict::Refused,
         QStringLiteral("Update Tavrin on your iPhone to receive files.")},
        {"pairing desktop", false, true, Status::Pairing, true, true, Verdict::Refused, disconnected},
        {"unpaired phone opens its setup", true, false, Status::Unpaired, true, true, Verdict::OpenPhoneSetup, {}},
        {"unpaired desktop asks for setup", false, false, Status::Unpaired, true, true, Verdict::RequestSetup, {}},
        {"unpaired with a busy queue", true, false, Status::Unpaired, true, false, Verdict::Refused, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new link for each row, so no setting carries over from the row before.
        lift::testing::FakeLiftLink link;
        link.paired = c.paired;
        link.linkStatus = c.status;
        link.batches = c.batches;
        const SendGate gate = SendGate::check(link, c.toPhone, c.queueIdle);
        EXPECT_EQ(gate.verdict, c.verdict);
        EXPECT_EQ(gate.failure, c.failure);
    }
}

TEST(SendGate, AnnouncesTheCount) {
    // A single file is announced without a number, larger counts with one.
    EXPECT_EQ(sentAnnouncement(1, false), QStringLiteral("File sent to Mac"));
    EXPECT_EQ(sentAnnouncement(3, false), QStringLiteral("3 files sent to Mac"));
    EXPECT_EQ(sentAnnouncement(1, true), QStringLiteral("File sent to iPhone"));
    EXPECT_EQ(sentAnnouncement(24, true), QStringLiteral("24 files sent to iPhone"));
}

} // namespace
} // namespace tavrin::filestab
