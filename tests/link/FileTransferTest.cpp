/*
 * Sends and receives files over links on a virtual clock and checks the bytes on the wire, the
 * outcome each side reports and what is left on disk. Some fixtures pit the phone's link against a
 * peer whose bytes the test writes itself, which allows malformed or badly timed answers; others
 * join two real links. Sends run as coroutines that fill a SendOutcome, while drive() turns the
 * event loop and runs due work until a condition holds. FakeStore takes the place of the phone's
 * libraries and can be told to stall or fail.
 */
#include "link/presence/PeerClock.h"
#include "link/presence/PreviewMessage.h"
#include "link/protocol/FileMessage.h"
#include "link/transfer/FileHeader.h"
#include "link/transfer/IncomingFile.h"
#include "link/transfer/TavrinFilePublication.h"
#include "support/LinkHarness.h"
#include "support/PairedLinks.h"
#include "support/PhoneWithRawDesk.h"
#include "support/RawPeer.h"
#include "support/SendOutcome.h"
#include "support/SentFrames.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <csignal>
#include <stdexcept>
#include <sys/resource.h>
#include <system_error>

namespace tavrin::link::test {
namespace {

using tavrin::test::runEventLoopUntil;

// Test content in which misplaced data shows. i * 7 alone repeats every 256 bytes, so swapped
// chunks would look the same; i / 251 breaks that. Bytes 65536 apart differ by 5 or 6 modulo 256,
// because 65536 / 251 is a little over 261.
QByteArray pattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    return bytes;
}

QString writeFile(const tavrin::test::TestFolder& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder.file(name);
    QFile file(path);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns one. The file is flushed and closed when it goes out of scope,
    // before the caller uses the path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Builds the peer's answer that a file was saved: the byte 3, then the landing time as the eight
// bytes of a double, highest first. 1.0 gives 3F F0 and six zero bytes; 0.0 gives eight zero
// bytes, which the link reads as no time.
QByteArray savedAnswer(double peerTime) {
    QByteArray answer(1, '\x03');
    auto bits = std::bit_cast<std::uint64_t>(peerTime);
    for (int shift = 56; shift >= 0; shift -= 8) {
        answer.append(static_cast<char>((bits >> shift) & 0xFF));
    }
    return answer;
}

// The phone link sends to a desktop peer played by the test at version 11 (file preview and batches).
class SendToRawDesk : public PhoneWithRawDesk {
protected:
    SendToRawDesk() { connect(); }

    // Runs virtual-time work and the completions the file reader's worker posts to the main thread.
    bool drive(const std::function<bool()>& done) {
        return runEventLoopUntil([&] {
            // Due work runs before the condition is asked, so a condition that depends on it can
            // hold in the same turn. The clock itself is not advanced here; a test that needs time
            // to pass must do that itself.
            scheduler.runDue();
            return done();
        });
    }

    // Passes `seconds` of virtual time with the peer's keep-alive, so only the rule under test can end
    // the connection.
    void passWithKeepAlive(double seconds) {
        // Goes in steps of one second with a keep-alive before each, so the peer is not silent for
        // longer than that. A fraction is rounded up: 1.5 would pass 2 seconds.
        for (double passed = 0; passed < seconds; passed += 1.0) {
            peer->send(QByteArray("\x00\x02", 2));
            scheduler.advance(1.0);
        }
    }

    FileSend request(const QString& path, bool final = true) {
        FileSend send;
        send.path = path;
        // The name differs from that of the file on disk, so a header with "photo.jpg" shows that
        // it was taken from the request and not from the path.
        send.name = QStringLiteral("photo.jpg");
        send.final = final;
        return send;
    }

    tavrin::test::TestFolder files;
};

TEST_F(SendToRawDesk, StreamsExactChunksAndReturnsTheConfirmation) {
    // 150000 bytes are two chunks of 65536 and a rest of 18928, which covers full chunks as well
    // as a short last one.
    const QByteArray content = pattern(150000);
    FileSend send = request(writeFile(files, QStringLiteral("a.jpg"), content));
    const QUuid item = QUuid::createUuid();
    send.itemID = item;
    std::vector<std::int64_t> processed;
    // The outer optional tells whether onSaved was called at all, the inner one whether it was
    // given a time.
    std::optional<std::optional<double>> saved;
    send.onChunkProcessed = [&](std::int64_t bytes) { processed.push_back(bytes); };
    send.onSaved = [&](std::optional<double> at) { saved = at; };
    SendOutcome outcome;
    auto task = runSend(*link, send, {}, outcome);
    // Holds before the event loop has turned once: the link counts as transferring from the start
    // of the call.
    EXPECT_TRUE(link->isTransferring());

    // received() leaves the bytes in place, so it can be polled. takeReceived() also empties the
    // buffer, so later checks see just what came after it.
    ASSERT_TRUE(drive([&] { return parseSentFrames(peer->received()).content.size() == content.size(); }));
    const SentFrames sent = parseSentFrames(peer->takeReceived());
    ASSERT_EQ(sent.headers.size(), 1u);
    EXPECT_EQ(sent.headers[0].name, QStringLiteral("photo.jpg"));
    EXPECT_EQ(sent.headers[0].size, 150000);
    EXPECT_EQ(sent.headers[0].final, true);
    EXPECT_EQ(sent.headers[0].itemID, item);
    EXPECT_EQ(sent.headers[0].previewID, std::nullopt);
    EXPECT_EQ(sent.chunkSizes, (std::vector<qsizetype>{65536, 65536, 18928}));
    EXPECT_EQ(sent.content, content);
    EXPECT_EQ(processed, (std::vector<std::int64_t>{65536, 65536, 18928}));

    // 1.5 s ahead lies within the 5 s that the link believes, so the time must come back
    // unchanged.
    const double landing = scheduler.now() + 1.5;
    peer->send(savedAnswer(landing));
    ASSERT_TRUE(drive([&] { return outcome.finished; }));
    EXPECT_EQ(outcome.confirmation, landing);
    EXPECT_EQ(saved, std::optional<std::optional<double>>(landing));
    EXPECT_FALSE(link->isTransferring());
    EXPECT_EQ(link->status(), Status::Connected);
}

TEST_F(SendToRawDesk, ReceiptTimes) {
    const struct {
        const char* name;
        double offset; // from now, in the peer's time (the peer's clock is ours: no probe was answered)
        // Sends a literal 0.0 instead of now + offset, which would be an ordinary time.
        bool zero;
        std::optional<double> expectedOffset;
        bool disconnects;
    } cases[] = {
        {"0 is no time", 0, true, std::nullopt, false},
        {"within 5 s is believed", 4.5, false, 4.5, false},
        {"more than 5 s away is now", 5.5, false, 0.0, false},
        {"far in the past is now", -60, false, 0.0, false},
        {"not a number ends the connection", NAN, false, std::nullopt, true},
        {"infinity ends the connection", INFINITY, false, std::nullopt, true},
    };
    const QString path = writeFile(files, QStringLiteral("b.jpg"), pattern(10));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A time that is not finite cost the link its connection, so the case after it needs a new
        // one.
        if (link->status() != Status::Connected) {
            connect();
        }
        SendOutcome outcome;
        auto task = runSend(*link, request(path), {}, outcome);
        ASSERT_TRUE(drive([&] { return parseSentFrames(peer->received()).content.size() == 10; }));
        peer->takeReceived();
        // Taken before the answer is sent. drive() does not advance the clock, so the time the
        // link uses for "now" can be compared exactly with this one.
        const double now = scheduler.now();
        peer->send(savedAnswer(c.zero ? 0.0 : now + c.offset));
        ASSERT_TRUE(drive([&] { return outcome.finished; }));
        if (c.disconnects) {
            EXPECT_EQ(outcome.error, FileTransferError::Disconnected);
            EXPECT_EQ(link->status(), Status::Disconnected);
        } else {
            EXPECT_EQ(outcome.error, std::nullopt);
            EXPECT_EQ(outcome.confirmation,
                      c.expectedOffset ? std::optional<double>(now + *c.expectedOffset) : std::nullopt);
        }
    }
}

// Desks below version 11: version 2 knows neither the final mark nor item ids and answers with the saved
// byte alone; version 4 has the final mark, not batches, so a batch that fails cannot be interrupted by a
// frame and its connection ends instead.
TEST_F(SendToRawDesk, OlderDesksGetTheHeaderTheyKnowAndAFailedBatchEndsTheConnection) {
    // `final` is the mark expected in the header, not the one requested: both versions are asked
    // for a file that is not final, and version 2 gets a header without the field.
    const struct {
        int version;
        std::optional<bool> final;
        QByteArray savedAnswer;
        std::optional<double> confirmation;
    } cases[] = {
        {2, std::nullopt, QByteArray(1, '\x03'), std::nullopt},
        {4, false, savedAnswer(0), std::nullopt},
    };
    const QString path = writeFile(files, QStringLiteral("g.jpg"), pattern(20));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Connects anew at the version of this case, so the outcome of the one before has no
        // effect.
        connect(protocols::file(c.version));
        ASSERT_EQ(link->status(), Status::Connected);
        FileSend first = request(path, false);
        // Set on purpose although neither version may receive it; the check below expects it to be
        // dropped from the header.
        first.itemID = QUuid::createUuid();
        SendOutcome outcome;
        auto task = runSend(*link, first, {}, outcome);
        ASSERT_TRUE(drive([&] { return parseSentFrames(peer->received()).content.size() == 20; }));
        const SentFrames sent = parseSentFrames(peer->takeReceived());
        ASSERT_EQ(sent.headers.size(), 1u);
        EXPECT_EQ(sent.headers[0].final, c.final);
        EXPECT_EQ(sent.headers[0].itemID, std::nullopt);
        peer->send(c.savedAnswer);
        ASSERT_TRUE(drive([&] { return outcome.finished; }));
        EXPECT_EQ(outcome.error, std::nullopt);
        EXPECT_EQ(outcome.confirmation, c.confirmation);

        // The batch's next file fails.
        SendOutcome second;
        auto secondTask = runSend(*link, request(path, false), {}, second);
        ASSERT_TRUE(drive([&] { return parseSentFrames(peer->received()).content.size() == 20; }));
        peer->takeReceived();
        // The byte 4 answers that saving failed. Unlike the answer for a saved file, it carries no
        // time.
        peer->send(QByteArray("\x04", 1));
        ASSERT_TRUE(drive([&] { return second.finished; }));
        EXPECT_EQ(second.error, FileTransferError::SaveFailed);
        // Gives the link the chance to send a batch interruption before the next line asserts that
        // none went out.
        scheduler.runDue();
        EXPECT_EQ(parseSentFrames(peer->takeReceived()).batchInterruptions, 0);
        // Version 2 has no batches, so its link has nothing to end and stays connected.
        EXPECT_EQ(link->status() == Status::Connected, c.version == 2)
            << "version 4 ends a batch only with its connection";
    }
}

TEST_F(SendToRawDesk, FilesThatCannotBeSentFailBeforeAnyFrame) {
    const QString empty = writeFile(files, QStringLiteral("empty"), {});
    QDir(files.path()).mkdir(QStringLiteral("folder"));
    // The folder is tried with allowEmpty set, so it must fail for being a folder and not for
    // having no content.
    const struct {
        const char* name;
        QString path;
        bool allowEmpty;
    } cases[] = {
        {"empty without allowEmpty", empty, false},
        {"a folder", files.file(QStringLiteral("folder")), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileSend send = request(c.path);
        send.allowEmpty = c.allowEmpty;
        SendOutcome outcome;
        auto task = runSend(*link, send, {}, outcome);
        ASSERT_TRUE(drive([&] { return outcome.finished; }));
        EXPECT_EQ(outcome.error, FileTransferError::ReadFailed);
        // The peer must not see a header, for a header would commit the link to sending the file's
        // bytes. This is also why the connection survives.
        EXPECT_TRUE(parseSentFrames(peer->takeReceived()).headers.empty());
        EXPECT_FALSE(link->isTransferring());
        EXPECT_EQ(link->status(), Status::Connected);
    }
}

TEST_F(SendToRawDesk, AnEmptyFileSendsOnlyItsHeaderAndAwaitsTheReceipt) {
    FileSend send = request(writeFile(files, QStringLiteral("empty"), {}));
    send.allowEmpty = true;
    SendOutcome outcome;
    auto task = runSend(*link, send, {}, outcome);
    // Waits for the header, since a condition on the content size would already hold at 0 before
    // anything was sent.
    ASSERT_TRUE(drive([&] { return !parseSentFrames(peer->received()).headers.empty(); }));
    const SentFrames sent = parseSentFrames(peer->takeReceived());
    EXPECT_EQ(sent.headers[0].size, 0);
    EXPECT_TRUE(sent.chunkSizes.empty());
    // Nothing follows a header of size 0, yet the send is not finished until the peer has
    // answered.
    peer->send(savedAnswer(0));
    ASSERT_TRUE(drive([&] { return outcome.finished; }));
    EXPECT_EQ(outcome.error, std::nullopt);
    EXPECT_EQ(outcome.confirmation, std::nullopt);
}

TEST_F(SendToRawDesk, ASecondSendWhileOneIsUnderWayIsBusy) {
    const QString path = writeFile(files, QStringLiteral("c.jpg"), pattern(100));
    SendOutcome first;
    SendOutcome second;
    auto firstTask = runSend(*link, request(path), {}, first);
    auto secondTask = runSend(*link, request(path), {}, second);
    // Checked without turning the event loop, so the refusal must happen inside the call itself.
    EXPECT_EQ(second.error, FileTransferError::Busy) << "refused at once, before opening the file";
    ASSERT_TRUE(drive([&] { return parseSentFrames(peer->received()).content.size() == 100; }));
    peer->send(savedAnswer(0));
    ASSERT_TRUE(drive([&] { return first.finished; }));
    EXPECT_EQ(first.error, std::nullopt);
    // One header for two calls: the refused send left no trace on the wire and did not disturb the
    // first.
    EXPECT_EQ(parseSentFrames(peer->takeReceived()).headers.size(), 1u);
}

TEST_F(SendToRawDesk, CancellingEndsTheSendAndWhileWaitingTheConnection) {
    const QString path = writeFile(files, QStringLiteral("d.jpg"), pattern(100));
    // Cancelled before the send starts. It ends as cancelled, not as an error, and the connection
    // stays because nothing was sent.
    CancellationSource early;
    early.cancel();
    SendOutcome before;
    auto beforeTask = runSend(*link, request(path), early.token(), before);
    ASSERT_TRUE(drive([&] { return before.finished; }));
    EXPECT_TRUE(before.cancelled);
    EXPECT_EQ(link->status(), Status::Connected);

    CancellationSource waiting;
    SendOutcome during;
    auto duringTask = runSend(*link, request(path), waiting.token(), during);
    // From here the whole file is on its way and just the receipt is awaited. Cancelling now ends
    // the connection, and the send reports Disconnected instead of being cancelled.
    ASSERT_TRUE(drive([&] { return parseSentFrames(peer->received()).content.size() == 100; }));
    waiting.cancel();
    ASSERT_TRUE(drive([&] { return during.finished; }));
    EXPECT_EQ(during.error, FileTransferError::Disconnected);
    EXPECT_EQ(link->status(), Status::Disconnected);
    // The buffer was not emptied after the first call, so the count covers both and the single
    // header belongs to the second.
    EXPECT_TRUE(parseSentFrames(peer->takeReceived()).headers.size() == 1)
        << "the cancelled call sent nothing";
}

TEST_F(SendToRawDesk, ABatchStaysOpenBetweenCallsAndAFailureInterruptsIt) {
    const QString path = writeFile(files, QStringLiteral("e.jpg"), pattern(20));
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        SendOutcome outcome;
        // Files 0 and 1 are not final and file 2 is. Each is a call of its own, and the link
        // remembers between them that the batch is open.
        auto task = runSend(*link, request(path, index == 2), {}, outcome);
        ASSERT_TRUE(drive([&] { return parseSentFrames(peer->received()).content.size() == 20; }));
        const SentFrames sent = parseSentFrames(peer->takeReceived());
        EXPECT_EQ(sent.headers.at(0).final, index == 2);
        peer->send(savedAnswer(0));
        ASSERT_TRUE(drive([&] { return outcome.finished; }));
        EXPECT_EQ(outcome.error, std::nullopt);
        // After files 0 and 1 the link still counts as transferring although no send is running;
        // the final file clears that.
        EXPECT_EQ(link->isTransferring(), index != 2) << "a batch is one transfer";
    }

    // The second file of a new batch is refused: the receiver hears that the batch ends.
    SendOutcome first;
    auto firstTask = runSend(*link, request(path, false), {}, first);
    ASSERT_TRUE(drive([&] { return parseSentFrames(peer->received()).content.size() == 20; }));
    peer->takeReceived();
    peer->send(savedAnswer(0));
    ASSERT_TRUE(drive([&] { return first.finished; }));
    SendOutcome second;
    auto secondTask = runSend(*link, request(path, false), {}, second);
    ASSERT_TRUE(drive([&] { return parseSentFrames(peer->received()).content.size() == 20; }));
    peer->send(QByteArray("\x04", 1));
    ASSERT_TRUE(drive([&] { return second.finished; }));
    EXPECT_EQ(second.error, FileTransferError::SaveFailed);
    // The interruption is sent as work of the link's own, so due work is run before the frames are
    // counted.
    scheduler.runDue();
    EXPECT_EQ(parseSentFrames(peer->takeReceived()).batchInterruptions, 1);
    EXPECT_FALSE(link->isTransferring());
    EXPECT_EQ(link->status(), Status::Connected) << "a failed save keeps the connection";
}

TEST_F(SendToRawDesk, AReceiptWhileChunksRemainEndsTheConnection) {
    // 2^20 bytes make 16 chunks, enough for some to be still unsent when the answer arrives.
    const QByteArray content = pattern(1 << 20);
    SendOutcome outcome;
    auto task = runSend(*link, request(writeFile(files, QStringLiteral("f.jpg"), content)), {}, outcome);
    ASSERT_TRUE(drive([&] { return !parseSentFrames(peer->received()).chunkSizes.empty(); }));
    // The peer claims to have saved a file it cannot have whole, since the wait above ended with
    // the first chunks. The link treats this as a broken protocol and drops the connection.
    peer->send(savedAnswer(0));
    ASSERT_TRUE(drive([&] { return outcome.finished; }));
    EXPECT_EQ(outcome.error, FileTransferError::Disconnected);
    EXPECT_EQ(link->status(), Status::Disconnected);
    EXPECT_LT(parseSentFrames(peer->takeReceived()).content.size(), content.size());
}

TEST_F(SendToRawDesk, AFileThatShrinksWhileSendingFailsAndIsNeverCompleted) {
    const QString path = writeFile(files, QStringLiteral("g.jpg"), pattern(100000));
    FileSend send = request(path);
    // Runs once the size has been read for the header, which still says 100000. Of the 34464 bytes
    // due after the first chunk the file then has only 4464.
    send.onReadyToSend = [path]() -> Task<> {
        QFile::resize(path, 70000);
        co_return;
    };
    SendOutcome outcome;
    auto task = runSend(*link, send, {}, outcome);
    ASSERT_TRUE(drive([&] { return outcome.finished; }));
    EXPECT_EQ(outcome.error, FileTransferError::ReadFailed);
    // The peer was promised 100000 bytes and cannot get them, so the connection ends with the
    // send.
    EXPECT_EQ(link->status(), Status::Disconnected);
    const SentFrames sent = parseSentFrames(peer->takeReceived());
    EXPECT_EQ(sent.headers.at(0).size, 100000);
    EXPECT_EQ(sent.chunkSizes, std::vector<qsizetype>{65536}) << "only whole chunks, never the short rest";
}

TEST_F(SendToRawDesk, ASendThatMakesNoProgressForThirtySecondsEndsTheConnection) {
    SendOutcome outcome;
    auto task = runSend(*link, request(writeFile(files, QStringLiteral("h.jpg"), pattern(10))), {}, outcome);
    ASSERT_TRUE(drive([&] { return parseSentFrames(peer->received()).content.size() == 10; }));
    // All 10 bytes are out and the receipt is withheld. The keep-alives rule out a timeout for
    // silence, so the cut in the thirtieth second comes from the lack of progress.
    passWithKeepAlive(29.0);
    EXPECT_EQ(link->status(), Status::Connected);
    passWithKeepAlive(1.0);
    EXPECT_EQ(link->status(), Status::Disconnected) << "30 s on the phone's link to a desktop";
    ASSERT_TRUE(drive([&] { return outcome.finished; }));
    EXPECT_EQ(outcome.error, FileTransferError::Disconnected);
}

// Stores the phone's received files as the photo and file libraries would: media by name into "Photos",
// everything else into "Documents". Told to, its photo import never ends.
class FakeStore final : public IncomingFileStore {
public:
    FakeStore(Scheduler& scheduler, QString documents)
        : scheduler_(scheduler), documents_(std::move(documents)) {
        QDir().mkpath(documents_);
    }

    // Path and name are taken by value, so the coroutine's frame owns them while it is suspended.
    // The order of the checks matters: `hangs` holds up a file of any kind, whereas `refuses` and
    // `breaks` come after the media check and so affect media alone.
    Task<std::optional<QString>> importMedia(QString path, QString name, CancellationToken token) override {
        // Counted before any wait, so a test can tell that the import has begun while it is still
        // hanging.
        ++importsStarted;
        if (hangs) {
            // A million seconds outlast each test here; the cancellation token is the way out.
            co_await sleepFor(scheduler_, 1e6, token);
        }
        if (!TavrinFilePreview::photosMediaType(name)) {
            // No value means that the name is not one of a photo or movie. The link then places
            // the file through publishToLibrary.
            co_return std::nullopt;
        }
        if (refuses) {
            // The flag reaches the observers as `denied`. A plain exception, as thrown below, is
            // reported with false.
            throw PhotoImportFailure(true);
        }
        if (breaks) {
            throw std::runtime_error("catalog is corrupt");
        }
        imported.push_back(readAll(path));
        // The store takes the file over: once imported, the partial file is gone, which the tests
        // check in the phone's temporary folder.
        QFile::remove(path);
        co_return QStringLiteral("asset-") + name;
    }

    Task<QString> publishToLibrary(QString path, QString name, CancellationToken token) override {
        ++publicationsStarted;
        if (publicationTakes > 0) {
            co_await sleepFor(scheduler_, publicationTakes, token);
        }
        if (diskFull) {
            // Carries the system's own error code, which the link turns into
            // StorageFailure::NoSpace.
            throw std::system_error(ENOSPC, std::generic_category());
        }
        co_return TavrinFilePublication::publish(path, name, documents_);
    }

    // Gives empty bytes for a missing file as well as for an empty one, so a test of an empty file
    // must check separately that it exists.
    static QByteArray readAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool hangs = false;
    bool refuses = false;
    bool breaks = false;
    bool diskFull = false;
    double publicationTakes = 0; // seconds of the clock
    int importsStarted = 0;
    int publicationsStarted = 0;
    std::vector<QByteArray> imported;

private:
    Scheduler& scheduler_;
    QString documents_;
};

// Hidden partial files left in a folder.
QStringList partialFiles(const QString& folder) {
    // The names begin with a dot, so without QDir::Hidden the list would come back empty. It holds
    // bare names, not paths.
    return QDir(folder).entryList({QStringLiteral(".tavrin-vask-*.part")}, QDir::Files | QDir::Hidden);
}

// A real phone link and a real desktop link on one in-memory network and virtual clock.
class FilesBetweenLinks : public PairedLinks {
protected:
    FilesBetweenLinks() {
        // The store is handed over before the links start, so the phone has it from its first
        // reception on.
        phone.setIncomingFileStore(&store);
        startLinks();
        QObject::connect(phoneLink.get(), &TavrinLink::receptionEvent,
                         [this](const FileReception& event) { phoneEvents.push_back(event); });
        QObject::connect(deskLink.get(), &TavrinLink::receptionEvent,
                         [this](const FileReception& event) { deskEvents.push_back(event); });
        QObject::connect(
            deskLink.get(), &TavrinLink::batches,
            [this](const std::vector<PreviewArrival>& arrivals) { deskArrivals.push_back(arrivals); });
    }

    // The links use the store and the folder.
    ~FilesBetweenLinks() override {
        // Both links belong to the base class, whose members are destroyed after those of this
        // class. Without the resets they would outlive the store and the event lists their signals
        // write to.
        phoneLink.reset();
        deskLink.reset();
    }

    bool drive(const std::function<bool()>& done) {
        return runEventLoopUntil([&] {
            scheduler.runDue();
            return done();
        });
    }

    FileSend request(const QString& name, const QByteArray& content) {
        FileSend send;
        // The file on disk gets a random name, so one test can send a name twice, or one like
        // "../a:b" that would be no valid place to write to.
        send.path = writeFile(files, QUuid::createUuid().toString(QUuid::WithoutBraces), content);
        send.name = name;
        return send;
    }

    // Declared before the store, whose constructor makes its Documents folder inside this one.
    tavrin::test::TestFolder files;
    FakeStore store{scheduler, files.file(QStringLiteral("Documents"))};
    std::vector<FileReception> phoneEvents;
    std::vector<FileReception> deskEvents;
    std::vector<std::vector<PreviewArrival>> deskArrivals;
};

TEST_F(FilesBetweenLinks, TheDeskStoresAFileUnderASafeNameInDownloads) {
    ASSERT_EQ(deskLink->status(), Status::Connected);
    const QByteArray content = pattern(150000);
    SendOutcome outcome;
    auto task = runSend(*phoneLink, request(QStringLiteral("../a:b"), content), {}, outcome);
    ASSERT_TRUE(drive([&] { return outcome.finished; }));
    ASSERT_EQ(outcome.error, std::nullopt);

    // The expected name comes from the same function the receiver's naming is meant to follow. The
    // two checks after it make sure that the name can neither leave the folder nor be hidden.
    const QString safe = IncomingFile::safeFilename(QStringLiteral("../a:b"), QStringLiteral("Photo"));
    EXPECT_FALSE(safe.contains(u'/'));
    EXPECT_FALSE(safe.startsWith(u'.'));
    const QString saved = desk.downloadsFolder() + u'/' + safe;
    // Hidden files are listed too, so a partial file left behind would fail the comparison.
    EXPECT_EQ(QDir(desk.downloadsFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{safe});
    EXPECT_EQ(FakeStore::readAll(saved), content);

    ASSERT_EQ(deskEvents.size(), 2u);
    EXPECT_EQ(deskEvents[0], FileReception::started(std::nullopt));
    EXPECT_EQ(deskEvents[1].kind, FileReception::Kind::Saved);
    EXPECT_EQ(deskEvents[1].name, safe);
    EXPECT_TRUE(deskEvents[1].final);
    ASSERT_TRUE(deskEvents[1].confirmationAt);
    // Both links run on one virtual clock, so the two times can be compared without converting
    // them.
    EXPECT_EQ(outcome.confirmation, deskEvents[1].confirmationAt) << "both sides land it at the same moment";
    ASSERT_EQ(deskArrivals.size(), 1u);
    ASSERT_EQ(deskArrivals[0].size(), 1u);
    EXPECT_EQ(deskArrivals[0][0].filePath, saved);
    EXPECT_EQ(deskArrivals[0][0].startsAt, *deskEvents[1].confirmationAt);
    EXPECT_FALSE(deskLink->isTransferring());
}

TEST_F(FilesBetweenLinks, ACutReceptionIsInterruptedAndLeavesNoPartialFile) {
    const struct {
        const char* name;
        bool afterAChunk;
    } cases[] = {{"after the header", false}, {"between chunks", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drive([&] {
            return phoneLink->status() == Status::Connected && deskLink->status() == Status::Connected;
        });
        ASSERT_EQ(deskLink->status(), Status::Connected);
        deskEvents.clear();
        FileSend send = request(QStringLiteral("big.bin"), pattern(1 << 20));
        int chunks = 0;
        send.onChunkProcessed = [&](std::int64_t) { ++chunks; };
        SendOutcome outcome;
        auto task = runSend(*phoneLink, send, {}, outcome);
        // The Started event marks the header's arrival. The second case also waits for a second
        // processed chunk, so the cut falls in the middle of the content.
        ASSERT_TRUE(drive([&] { return !deskEvents.empty() && (!c.afterAChunk || chunks > 1); }));
        EXPECT_EQ(partialFiles(desk.downloadsFolder()).size(), 1u) << "the reception is under way";

        // The event and the removal of the partial file are checked without turning the event
        // loop, so disconnect() must have done both by the time it returns. The sender, at the
        // other end, learns of the cut only while the loop runs.
        deskLink->disconnect();
        EXPECT_EQ(deskEvents.back(), FileReception::interrupted());
        EXPECT_TRUE(partialFiles(desk.downloadsFolder()).isEmpty());
        ASSERT_TRUE(drive([&] { return outcome.finished; }));
        EXPECT_EQ(outcome.error, FileTransferError::Disconnected);
        EXPECT_TRUE(QDir(desk.downloadsFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // Three virtual seconds let the links find each other again for the next case.
        scheduler.advance(3.0);
    }
}

// Links of one role share the folder of partial files, and activating one clears the partial files an
// earlier run left there; those of a reception under way on another link are not among them.
TEST_F(FilesBetweenLinks, ActivatingAnotherLinkMidReceptionKeepsThePartialFile) {
    const struct {
        const char* name;
        Role receiver;
    } cases[] = {{"the desk receives", Role::Mac}, {"the phone receives", Role::Phone}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(drive([&] {
            return phoneLink->status() == Status::Connected && deskLink->status() == Status::Connected;
        }));
        const bool deskReceives = c.receiver == Role::Mac;
        Device& receiving = deskReceives ? desk : phone;
        const QString folder = deskReceives ? desk.downloadsFolder() : phone.temporaryFolder();
        std::vector<FileReception>& events = deskReceives ? deskEvents : phoneEvents;
        events.clear();
        const QByteArray content = pattern(1 << 20);
        FileSend send = request(QStringLiteral("big.bin"), content);
        int chunks = 0;
        send.onChunkProcessed = [&](std::int64_t) { ++chunks; };
        SendOutcome outcome;
        auto task = runSend(deskReceives ? *phoneLink : *deskLink, send, {}, outcome);
        // More than one chunk has been processed but, of 16, not the last, so the partial file is
        // in use when the second link appears.
        ASSERT_TRUE(drive([&] { return !events.empty() && chunks > 1; }));
        ASSERT_EQ(partialFiles(folder).size(), 1u) << "the reception is under way";

        // The new link lives for this statement only. The check after it therefore covers both its
        // activation and its destruction.
        receiving.makeLink(c.receiver)->setActive(true);
        EXPECT_EQ(partialFiles(folder).size(), 1u);
        ASSERT_TRUE(drive([&] { return outcome.finished; }));
        EXPECT_EQ(outcome.error, std::nullopt);
        // "big.bin" is no photo or movie, so on the phone it ends up in Documents.
        const QString saved = deskReceives ? desk.downloadsFolder() + QStringLiteral("/big.bin")
                                           : files.file(QStringLiteral("Documents/big.bin"));
        EXPECT_EQ(FakeStore::readAll(saved), content);
        QFile::remove(saved);
    }
}

// While a batch waits for its next file, one partial file is made ahead; the next file is written into it,
// and neither the batch's end nor a cut leaves one behind.
TEST_F(FilesBetweenLinks, ABatchUsesAPartialFileMadeAheadAndLeavesNone) {
    const QString downloads = desk.downloadsFolder();
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut while waiting for the next file" : "to the final file");
        ASSERT_TRUE(drive([&] {
            return phoneLink->status() == Status::Connected && deskLink->status() == Status::Connected;
        }));
        FileSend first = request(QStringLiteral("first.bin"), pattern(3000));
        // A file that is not final leaves the batch open, and it is the open batch that makes the
        // desk prepare a partial file.
        first.final = false;
        SendOutcome outcome;
        auto task = runSend(*phoneLink, first, {}, outcome);
        // The first file has been placed by now, so the one partial file left is the spare.
        ASSERT_TRUE(drive([&] { return outcome.finished && partialFiles(downloads).size() == 1; }));
        const QString spare = partialFiles(downloads).front();
        if (cut) {
            deskLink->disconnect();
            EXPECT_TRUE(partialFiles(downloads).isEmpty());
            // The phone must have noticed the cut first; otherwise the wait at the top of the loop
            // could be met by the old connection.
            ASSERT_TRUE(drive([&] { return phoneLink->status() != Status::Connected; }));
            scheduler.advance(3.0);
            continue;
        }
        QStringList partialsAtStart;
        // The partial files are listed inside the Started event because they are gone by the time
        // the send has finished.
        const auto watching = QObject::connect(deskLink.get(), &TavrinLink::receptionEvent,
                                               [&](const FileReception& event) {
                                                   if (event.kind == FileReception::Kind::Started) {
                                                       partialsAtStart = partialFiles(downloads);
                                                   }
                                               });
        SendOutcome last;
        auto lastTask = runSend(*phoneLink, request(QStringLiteral("last.bin"), pattern(70000)), {}, last);
        ASSERT_TRUE(drive([&] { return last.finished; }));
        // The handler refers to a local of this round, so it must be removed before the round
        // ends.
        QObject::disconnect(watching);
        // Exactly one name, and the same one: had the desk made a new partial file, the list would
        // hold another name or two.
        EXPECT_EQ(partialsAtStart, QStringList{spare}) << "the next file goes into the spare";
        EXPECT_EQ(last.error, std::nullopt);
        EXPECT_TRUE(partialFiles(downloads).isEmpty());
        QFile arrived(downloads + QStringLiteral("/last.bin"));
        ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
        EXPECT_EQ(arrived.readAll(), pattern(70000));
    }
}

// Downloads deleted or moved away after a file is made again for the next one, whether that one would
// have gone into a partial file made ahead in the old folder or not.
TEST_F(FilesBetweenLinks, TheNextFileArrivesAfterDownloadsWentAway) {
    const QString downloads = desk.downloadsFolder();
    const QString movedTo = files.file(QStringLiteral("Old Downloads"));
    const struct {
        const char* name;
        bool batch;
        bool moved;
    } cases[] = {{"a single file, then Downloads deleted", false, false},
                 {"a batch, then Downloads deleted", true, false},
                 {"a batch, then Downloads moved away", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(drive([&] {
            return phoneLink->status() == Status::Connected && deskLink->status() == Status::Connected;
        }));
        FileSend first = request(QStringLiteral("first.bin"), pattern(3000));
        first.final = !c.batch;
        SendOutcome outcome;
        auto task = runSend(*phoneLink, first, {}, outcome);
        // A batch leaves one partial file made ahead, a single file none. Waiting for that count
        // makes sure the spare exists before its folder is taken away.
        const qsizetype spares = c.batch ? 1 : 0;
        ASSERT_TRUE(drive([&] { return outcome.finished && partialFiles(downloads).size() == spares; }));
        ASSERT_EQ(outcome.error, std::nullopt);
        // A rename takes the spare along, still intact. In that case the desk must notice that the
        // file is no longer in Downloads, not just whether it can be written.
        ASSERT_TRUE(c.moved ? QDir().rename(downloads, movedTo) : QDir(downloads).removeRecursively());

        SendOutcome next;
        auto nextTask = runSend(*phoneLink, request(QStringLiteral("next.bin"), pattern(70000)), {}, next);
        ASSERT_TRUE(drive([&] { return next.finished; }));
        EXPECT_EQ(next.error, std::nullopt);
        EXPECT_EQ(FakeStore::readAll(downloads + QStringLiteral("/next.bin")), pattern(70000));
        // "first.bin" went with the old folder, so the new one must hold the next file and nothing
        // else, not even a partial file.
        EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("next.bin")});
        ASSERT_TRUE(QDir(downloads).removeRecursively());
        // removeRecursively() returns true for a folder that does not exist, so this also holds in
        // the cases that moved nothing.
        ASSERT_TRUE(QDir(movedTo).removeRecursively());
        scheduler.advance(3.0);
    }
}

TEST_F(FilesBetweenLinks, ThePhoneSendsPhotosToItsLibraryAndOtherFilesToDocuments) {
    std::vector<Destination> routes;
    QObject::connect(phoneLink.get(), &TavrinLink::receiving, [&](Destination d) { routes.push_back(d); });
    const QByteArray photo = pattern(70000);
    const QByteArray notes = pattern(300);

    SendOutcome first;
    auto firstTask = runSend(*deskLink, request(QStringLiteral("photo.jpg"), photo), {}, first);
    // The first file is finished before the second is sent: a link carries one send at a time and
    // would refuse the other as busy.
    ASSERT_TRUE(drive([&] { return first.finished; }));
    SendOutcome second;
    auto secondTask = runSend(*deskLink, request(QStringLiteral("notes.txt"), notes), {}, second);
    ASSERT_TRUE(drive([&] { return second.finished; }));

    EXPECT_EQ(first.error, std::nullopt);
    EXPECT_EQ(second.error, std::nullopt);
    EXPECT_TRUE(first.confirmation);
    EXPECT_EQ(store.imported, std::vector<QByteArray>{photo});
    EXPECT_EQ(FakeStore::readAll(files.file(QStringLiteral("Documents/notes.txt"))), notes);
    EXPECT_EQ(routes, (std::vector<Destination>{Destination::Photos, Destination::Files}));
    // Two events for each file, Started and then Saved, so indexes 1 and 3 are the saved ones.
    ASSERT_EQ(phoneEvents.size(), 4u);
    EXPECT_EQ(phoneEvents[1].destination, Destination::Photos);
    EXPECT_EQ(phoneEvents[1].assetID, QStringLiteral("asset-photo.jpg"));
    EXPECT_EQ(phoneEvents[3].destination, Destination::Files);
    EXPECT_EQ(phoneEvents[3].name, QStringLiteral("notes.txt"));
    EXPECT_TRUE(partialFiles(phone.temporaryFolder()).isEmpty());
}

// Photos access taken away and given back (with tavrin-photos, say) while a file that arrived whole is being
// placed in Documents: the link restarts for the new access only once that file is placed and answered, so
// it is kept and the desk hears it was saved.
TEST_F(FilesBetweenLinks, APhotosAccessChangeWaitsForTheFileThatArrivedWhole) {
    // Placing the file takes 3 s of virtual time, and the access goes and returns within the first
    // 2 of them, so both changes fall into the placing.
    store.publicationTakes = 3.0;
    const QByteArray notes = pattern(300);
    SendOutcome outcome;
    auto task = runSend(*deskLink, request(QStringLiteral("notes.txt"), notes), {}, outcome);
    ASSERT_TRUE(drive([&] { return store.publicationsStarted == 1; }));
    phone.photoAccess().interactive = false;
    scheduler.advance(1.0);
    phone.photoAccess().interactive = true;
    scheduler.advance(1.0);
    // The clock has to move inside the condition here: the last second of the placing is still to
    // pass, and drive() alone would not advance it.
    ASSERT_TRUE(drive([&] {
        scheduler.advance(0.25);
        return outcome.finished;
    }));
    EXPECT_EQ(outcome.error, std::nullopt);
    EXPECT_EQ(FakeStore::readAll(files.file(QStringLiteral("Documents/notes.txt"))), notes);
    ASSERT_FALSE(phoneEvents.empty());
    EXPECT_EQ(phoneEvents.back().kind, FileReception::Kind::Saved);
    // The link may restart for the new access, but by the end both sides must be connected again.
    EXPECT_TRUE(connected());
}

TEST_F(FilesBetweenLinks, ADeskWaitsTwoMinutesForTheReceiptThenTheCutLeavesNothing) {
    store.hangs = true;
    SendOutcome outcome;
    auto task = runSend(*deskLink, request(QStringLiteral("slow.jpg"), pattern(1000)), {}, outcome);
    // Every byte is handed over, written and given to the store; from here the desk waits for the phone's
    // answer.
    ASSERT_TRUE(drive([&] {
        const QStringList partial = partialFiles(phone.temporaryFolder());
        return store.importsStarted == 1 && partial.size() == 1 &&
               QFileInfo(phone.temporaryFolder() + u'/' + partial[0]).size() == 1000;
    }));
    // Both links are real, so no keep-alive has to be played. After 119 s the desk still waits;
    // the next second completes the two minutes.
    scheduler.advance(119.0);
    EXPECT_EQ(deskLink->status(), Status::Connected);
    EXPECT_FALSE(outcome.finished);
    scheduler.advance(1.0);
    EXPECT_EQ(deskLink->status(), Status::Disconnected);
    ASSERT_TRUE(drive([&] { return outcome.finished && phoneLink->status() == Status::Disconnected; }));
    EXPECT_EQ(outcome.error, FileTransferError::Disconnected);
    EXPECT_EQ(phoneEvents.back(), FileReception::interrupted());
    // The import was asleep for a million seconds, so the file could go only because its token was
    // cancelled.
    EXPECT_TRUE(partialFiles(phone.temporaryFolder()).isEmpty()) << "the store's hold on the file ended";
    EXPECT_TRUE(store.imported.empty());
}

// The phone link receives from a desktop peer played by the test.
class ReceiveFromRawDesk : public SendToRawDesk {
protected:
    void SetUp() override {
        // The base constructor has already connected, but the store did not exist then. It is set
        // now and the connection made again, and the signal is hooked up last, on the link as it
        // stands after that.
        phone.setIncomingFileStore(&store);
        connect();
        QObject::connect(link.get(), &TavrinLink::receptionEvent,
                         [this](const FileReception& event) { events.push_back(event); });
    }

    void sendHeader(const FileHeader& header) {
        // The header must be one the encoder accepts, as the result is used unchecked. Being at
        // most 4096 bytes, its size fits the 16-bit length.
        const QByteArray json = *encodeFileHeader(header);
        // The byte 1 marks a header, followed by its length in two bytes and the JSON.
        peer->send(QByteArray(1, '\x01') + bigEndian16(static_cast<std::uint16_t>(json.size())) + json);
    }

    FakeStore store{scheduler, files.file(QStringLiteral("Documents"))};
    std::vector<FileReception> events;
};

TEST_F(ReceiveFromRawDesk, MalformedFileFramesEndTheConnection) {
    const struct {
        const char* name;
        // The length 0x1001 is 4097 and must be refused without any JSON after it. "abc" is a
        // literal of its own because the escape before it would take its letters as hex digits.
        // The length 0x16 is 22, the size of the JSON with the negative size, which decodes well
        // and is turned down by the receiver.
        QByteArray bytes;
    } cases[] = {
        {"header of length 0", QByteArray("\x01\x00\x00", 3)},
        {"header of length 4097", QByteArray("\x01\x10\x01", 3)},
        {"header that is no object", QByteArray("\x01\x00\x03"
                                                "abc",
                                                6)},
        {"negative size", QByteArray("\x01\x00\x16", 3) + QByteArray(R"({"name":"a","size":-1})")},
        {"chunk without a file", QByteArray("\x02", 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before ended its connection, so each starts with a new one.
        connect();
        peer->send(c.bytes);
        scheduler.runDue();
        EXPECT_EQ(link->status(), Status::Disconnected);
    }
}

TEST_F(ReceiveFromRawDesk, ACutInTheMiddleOfAChunkInterruptsAndLeavesNoPartialFile) {
    sendHeader(FileHeader{QStringLiteral("cut.bin"), 100000, std::nullopt, true, std::nullopt});
    // A chunk has no length of its own: it is the byte 2 and then the data. For a file of 100000
    // bytes the first chunk is 65536 long, so after 30000 the link is still in the middle of it.
    peer->send(QByteArray(1, '\x02') + pattern(30000));
    scheduler.runDue();
    ASSERT_EQ(partialFiles(phone.temporaryFolder()).size(), 1u);
    ASSERT_EQ(events.size(), 1u);

    peer->cancel();
    ASSERT_TRUE(drive([&] { return link->status() == Status::Disconnected; }));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], FileReception::interrupted());
    EXPECT_TRUE(partialFiles(phone.temporaryFolder()).isEmpty());
    // Nothing of the cut file may reach the library, not even the part that did arrive.
    EXPECT_TRUE(QDir(files.file(QStringLiteral("Documents"))).isEmpty());
}

// When Photos access goes while a file is still arriving, the link restarts for the new access, and the
// reception ends saying so: not as if the peer had stopped.
TEST_F(ReceiveFromRawDesk, APhotosAccessChangeEndsAReceptionInFlightWithItsOwnReason) {
    sendHeader(FileHeader{QStringLiteral("big.bin"), 100000, std::nullopt, true, std::nullopt});
    // A complete first chunk, with 34464 bytes still missing. The file has not arrived whole, so
    // here the restart does not wait for it.
    peer->send(QByteArray(1, '\x02') + pattern(65536));
    scheduler.runDue();
    ASSERT_EQ(events.size(), 1u);
    phone.photoAccess().interactive = false;
    // One second is enough for the link to notice the change. The peer is still connected, so the
    // interruption can come from nothing but the phone itself.
    scheduler.advance(1.0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], FileReception::interruptedByPhotoAccessChange());
    EXPECT_TRUE(partialFiles(phone.temporaryFolder()).isEmpty());
}

TEST_F(ReceiveFromRawDesk, ABatchWaitsThirtySecondsForItsNextFileOrEndsOnRequest) {
    // With size 0 the header is the whole file, so it is saved at once, and being not final it
    // leaves the batch open.
    sendHeader(FileHeader{QStringLiteral("first.txt"), 0, std::nullopt, false, std::nullopt});
    ASSERT_TRUE(drive([&] { return events.size() == 2; }));
    EXPECT_EQ(events[1].kind, FileReception::Kind::Saved);
    EXPECT_FALSE(events[1].final);
    // The link may have sent other frames before, so just the last nine bytes are taken: the
    // answer byte and the eight of the time.
    const QByteArray answer = peer->takeReceived().right(9);
    EXPECT_EQ(answer.at(0), '\x03');
    EXPECT_NE(answer.mid(1), QByteArray(8, '\0')) << "a batch-capable desk hears every file's landing time";
    EXPECT_TRUE(link->isTransferring()) << "the batch is open";

    // The desk ends the batch.
    peer->send(QByteArray("\x07", 1));
    scheduler.runDue();
    EXPECT_EQ(events.back(), FileReception::interrupted());
    EXPECT_FALSE(link->isTransferring());
    EXPECT_EQ(link->status(), Status::Connected);

    // Another batch whose next file never comes.
    sendHeader(FileHeader{QStringLiteral("second.txt"), 0, std::nullopt, false, std::nullopt});
    // Three events came from the first batch, namely Started, Saved and the interruption; Started
    // and Saved of the second make five.
    ASSERT_TRUE(drive([&] { return events.size() == 5; }));
    // As with a send, 29 s pass without harm and the thirtieth ends the connection.
    passWithKeepAlive(29.0);
    EXPECT_EQ(link->status(), Status::Connected);
    passWithKeepAlive(1.0);
    EXPECT_EQ(link->status(), Status::Disconnected);
    EXPECT_EQ(events.back(), FileReception::interrupted());
    EXPECT_EQ(FakeStore::readAll(files.file(QStringLiteral("Documents/second.txt"))), QByteArray());
    EXPECT_TRUE(QFile::exists(files.file(QStringLiteral("Documents/second.txt")))) << "saved files stay";
}

TEST_F(ReceiveFromRawDesk, TheSavedAnswerTellsTheLandingTimeOnTheDesksClock) {
    // The desk's clock runs 7.25 s ahead; the phone learns it from its next clock probe.
    constexpr double kDeskAhead = 7.25;
    // A probe goes out once per interval, so after one interval exactly one is expected among the
    // frames.
    passWithKeepAlive(PeerClock::kProbeInterval);
    const auto probes = parseSentFrames(peer->takeReceived()).previewsOf(PreviewMessage::Kind::ClockRequest);
    ASSERT_EQ(probes.size(), 1u);
    const double sentAt = probes[0].probeSentAt;
    // The reply repeats the time the probe was sent, by which the link can match the two, and adds
    // the desk's time, here 7.25 s ahead.
    peer->send(*framed(FileMessage::Preview,
                       *encodePreviewMessage(PreviewMessage::clockReply(sentAt, scheduler.now() + kDeskAhead))));
    scheduler.runDue();
    ASSERT_DOUBLE_EQ(link->clockOffset(), kDeskAhead);

    sendHeader(FileHeader{QStringLiteral("note.txt"), 0, std::nullopt, true, std::nullopt});
    ASSERT_TRUE(drive([&] { return events.size() == 2; }));
    ASSERT_EQ(events[1].kind, FileReception::Kind::Saved);
    ASSERT_TRUE(events[1].confirmationAt);
    // The event keeps the phone's own time and the wire carries the desk's: a landing at 12.0 on
    // the phone's clock goes out as 19.25.
    EXPECT_EQ(peer->takeReceived().right(9), savedAnswer(*events[1].confirmationAt + kDeskAhead))
        << "the landing time goes out on the desk's clock";
}

TEST_F(FilesBetweenLinks, WhenThePhotoLibraryRefusesMoviesAreKeptAsFilesAndPhotosFail) {
    store.refuses = true;
    std::vector<std::pair<QString, bool>> fallbacks;
    QObject::connect(phoneLink.get(), &TavrinLink::photoFallback,
                     [&](const QString& name, bool denied) { fallbacks.emplace_back(name, denied); });

    SendOutcome movie;
    // The content is the same kind of pattern in both sends, so the name alone decides what is a
    // movie and what is a photo.
    auto movieTask = runSend(*deskLink, request(QStringLiteral("clip.mp4"), pattern(500)), {}, movie);
    ASSERT_TRUE(drive([&] { return movie.finished; }));
    EXPECT_EQ(movie.error, std::nullopt);
    EXPECT_EQ(FakeStore::readAll(files.file(QStringLiteral("Documents/clip.mp4"))), pattern(500));
    EXPECT_EQ(phoneEvents.back().destination, Destination::Files);
    // True is the flag that the store gave to PhotoImportFailure.
    EXPECT_EQ(fallbacks, (std::vector<std::pair<QString, bool>>{{QStringLiteral("clip.mp4"), true}}));

    SendOutcome photo;
    auto photoTask = runSend(*deskLink, request(QStringLiteral("photo.jpg"), pattern(500)), {}, photo);
    ASSERT_TRUE(drive([&] { return photo.finished; }));
    EXPECT_EQ(photo.error, FileTransferError::SaveFailed);
    EXPECT_EQ(phoneEvents.back(), FileReception::photoSaveFailed(QStringLiteral("photo.jpg"), true));
    EXPECT_FALSE(QFile::exists(files.file(QStringLiteral("Documents/photo.jpg")))) << "nothing is stored";
    EXPECT_TRUE(partialFiles(phone.temporaryFolder()).isEmpty());
    // Still the one entry from the movie: a refused photo fails without a fallback being
    // announced.
    EXPECT_EQ(fallbacks.size(), 1u);
    EXPECT_EQ(deskLink->status(), Status::Connected);
}

TEST_F(FilesBetweenLinks, ABrokenPhotoLibraryFailsThePhotoAtOnce) {
    store.breaks = true;
    SendOutcome photo;
    auto task = runSend(*deskLink, request(QStringLiteral("photo.jpg"), pattern(500)), {}, photo);
    ASSERT_TRUE(drive([&] { return photo.finished; }));
    EXPECT_EQ(photo.error, FileTransferError::SaveFailed);
    // False, because the library failed with an ordinary exception and not with a refusal. Both
    // kinds are answered to the desk as SaveFailed.
    EXPECT_EQ(phoneEvents.back(), FileReception::photoSaveFailed(QStringLiteral("photo.jpg"), false));
    EXPECT_TRUE(partialFiles(phone.temporaryFolder()).isEmpty());
    EXPECT_EQ(deskLink->status(), Status::Connected);
}

// While it lives, no file of this process may grow past `bytes`: writes beyond fail as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // The default action of SIGXFSZ ends the process. Ignored, it lets the write return an
        // error instead, so this must come before the limit is set.
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        // Just the soft limit is lowered. A process without privileges cannot raise its hard limit
        // again, so changing that would make the old value impossible to restore.
        const rlimit limited{bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // A copy would put the saved limit and signal handler back a second time, and perhaps too
    // early.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // Undone in the reverse order: the limit goes first, so that the signal cannot strike while
    // the limit is still low.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedSignal_);
    }

private:
    rlimit saved_{};
    void (*savedSignal_)(int) = SIG_DFL;
};

// A file this device cannot keep is answered as failed, and the reception says why instead of blaming
// the peer.
TEST_F(FilesBetweenLinks, AFileTheDiskCannotHoldEndsItsReceptionWithTheReason) {
    const struct {
        const char* name;
        Role receiver;
        bool writesFail; // else the library refuses to place the file
    } cases[] = {
        {"the desk's disk fills up", Role::Mac, true},
        {"the phone's disk fills up", Role::Phone, true},
        {"the phone's library has no room", Role::Phone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(drive([&] {
            return phoneLink->status() == Status::Connected && deskLink->status() == Status::Connected;
        }));
        const bool deskReceives = c.receiver == Role::Mac;
        std::vector<FileReception>& events = deskReceives ? deskEvents : phoneEvents;
        events.clear();
        // The source file is written before the limit is in force, since at 256 KiB it would
        // itself run into the 64 KiB allowed below.
        const FileSend send = request(QStringLiteral("big.bin"), pattern(256 * 1024));
        SendOutcome outcome;
        {
            // The limit holds for the whole process, worker threads included. The inner scope
            // lifts it before the results are checked, also when the assertion inside leaves the
            // test early.
            std::optional<FileSizeLimit> limit;
            if (c.writesFail) {
                limit.emplace(64 * 1024);
            }
            // In the third case the content arrives and is written whole; it is the placing in the
            // library that fails.
            store.diskFull = !c.writesFail;
            auto task = runSend(deskReceives ? *phoneLink : *deskLink, send, {}, outcome);
            ASSERT_TRUE(drive([&] { return outcome.finished; }));
        }
        store.diskFull = false;
        EXPECT_EQ(outcome.error, FileTransferError::SaveFailed);
        ASSERT_FALSE(events.empty());
        // The same reason is expected in all three cases, whether a write hit the size limit or
        // the library reported ENOSPC.
        EXPECT_EQ(events.back(), FileReception::interrupted(StorageFailure::NoSpace));
        EXPECT_TRUE(partialFiles(deskReceives ? desk.downloadsFolder() : phone.temporaryFolder()).isEmpty());
    }
}

TEST_F(FilesBetweenLinks, ReleasingTheLinksEndsTheirTransfersAndLeavesNothing) {
    store.hangs = true;
    SendOutcome outcome;
    auto task = runSend(*deskLink, request(QStringLiteral("slow.jpg"), pattern(1000)), {}, outcome);
    // The phone has begun to receive, and with a store that hangs it cannot finish, so the link is
    // released in the middle of its work.
    ASSERT_TRUE(drive([&] { return partialFiles(phone.temporaryFolder()).size() == 1; }));

    phoneLink.reset();
    // The store's coroutine needs the event loop to end after its cancellation, hence the wait.
    // The store itself belongs to the fixture and is still alive.
    ASSERT_TRUE(drive([&] { return partialFiles(phone.temporaryFolder()).isEmpty(); }))
        << "the store was cancelled and let go of the file";
    deskLink.reset();
    // The send must also come to an end when its own link is gone; its outcome is a local of this
    // test and would otherwise stay unfinished.
    ASSERT_TRUE(drive([&] { return outcome.finished; }));
    EXPECT_EQ(outcome.error, FileTransferError::Disconnected);
}

} // namespace
} // namespace tavrin::link::test
