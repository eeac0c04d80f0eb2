/*
 * Tests the parts of the peer tool one by one: reading command lines from a descriptor, parsing
 * commands and options, reading the code file, and wording what is printed about receptions,
 * offers, progress and unreadable files. Most tests run a table of inputs through one function and
 * compare the exact text or value. The reader needs a running event loop and a second thread that
 * feeds it, and the file tests create real files with chosen modes in a temporary folder.
 */
#include "CommandReader.h"
#include "FileSender.h"
#include "PeerClipboard.h"
#include "PeerCommand.h"
#include "PeerOptions.h"
#include "PeerOutput.h"
#include "ReceptionLine.h"
#include "session/CodeFile.h"
#include "support/TestFolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace tavrin::peer {
namespace {

using session::readCodeFile;

using Kind = PeerCommand::Kind;

// Lines as long as a shell gives (a send of many files by absolute path) are commands; a line beyond the
// limit is refused once and the reader goes on with the next line, also when the last has no newline.
TEST(CommandReader, TakesLongLinesAndRefusesTooLongOnesWithoutStopping) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    // Over 100 KiB in one line, which must still arrive whole as a single command.
    const QString longSend = QStringLiteral("send ") + QString(100 * 1024, u'p');
    // One byte over the limit, the shortest line that has to be refused.
    const QByteArray tooLong(CommandReader::kMaxLine + 1, 'x');
    // More than the pipe holds: written while the reader reads.
    std::thread writer([&] {
        // The line of two spaces must give neither a command nor a refusal. The final quit has no
        // newline, so only the closing of the write end marks it as complete.
        const QByteArray input = "help\n" + longSend.toUtf8() + "\n" + tooLong + "\nstatus\n  \nquit";
        // A write to a pipe may take fewer bytes than offered, so the loop goes on from where the
        // last one stopped.
        for (qsizetype written = 0; written < input.size();) {
            const ssize_t count = ::write(pipe[1], input.constData() + written,
                                          static_cast<std::size_t>(input.size() - written));
            ASSERT_GT(count, 0);
            written += count;
        }
        ::close(pipe[1]);
    });
    CommandReader reader(pipe[0]);
    QStringList commands;
    int refused = 0;
    QObject::connect(&reader, &CommandReader::command, [&](const QString& line) { commands << line; });
    QObject::connect(&reader, &CommandReader::lineTooLong, [&] { ++refused; });
    // Waiting for the last line means that the refusal and all earlier commands have been handled
    // by the time the counts are compared.
    EXPECT_TRUE(test::runEventLoopUntil([&] { return commands.contains(QStringLiteral("quit")); }));
    // The writer has to finish before the read end closes, since writing to a pipe without a
    // reader raises SIGPIPE.
    writer.join();
    ::close(pipe[0]);
    EXPECT_EQ(commands, (QStringList{QStringLiteral("help"), longSend, QStringLiteral("status"),
                                     QStringLiteral("quit")}));
    EXPECT_EQ(refused, 1);
}

// A reception this device ended says why, not that the peer stopped.
TEST(ReceptionLine, SaysWhyAReceptionEnded) {
    using link::FileReception;
    using link::StorageFailure;
    // A storage failure turns "interrupted" into "failed" and adds the cause; without one the line
    // stays "interrupted". The prefix goes in front of the whole line, for a saved file as well.
    const struct {
        FileReception event;
        QString prefix;
        QString line;
    } cases[] = {
        {FileReception::interrupted(), {},
         QStringLiteral("reception interrupted: the peer stopped sending or the connection ended")},
        {FileReception::interrupted(StorageFailure::NoSpace), {},
         QStringLiteral("reception failed: the file could not be saved: there is no space left on this device")},
        {FileReception::interrupted(StorageFailure::NoPermission), QStringLiteral("share "),
         QStringLiteral("share reception failed: the file could not be saved: this device may not write where "
                        "the file goes")},
        {FileReception::interrupted(StorageFailure::InputOutput), {},
         QStringLiteral("reception failed: the file could not be saved: this device's disk reported an error")},
        {FileReception::interrupted(StorageFailure::LibraryInUse), {},
         QStringLiteral("reception failed: the file could not be saved: another program is using the file list "
                        "of this data folder")},
        {FileReception::interruptedByPhotoAccessChange(), {},
         QStringLiteral("reception interrupted: Photos access changed here, which restarts the link")},
        {FileReception::saved(QStringLiteral("a.txt"), link::Destination::Files, {}, {}, true),
         QStringLiteral("share "), QStringLiteral("share received: a.txt")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(receptionLine(c.event, c.prefix), c.line);
    }
}

TEST(PeerCommand, ParsesEveryCommandAndRefusesWrongUse) {
    // The text of clip is not split into words: one space after the command is the separator,
    // further spaces and the quotes are kept, and the space at the end is dropped. The other
    // commands follow the quoting rules, and the number of arguments matters: send takes several,
    // drag exactly one, park none.
    const struct {
        QString line;
        std::optional<Kind> kind;
        QStringList arguments;
    } cases[] = {
        {QStringLiteral("send a.bin \"my photo.jpg\""), Kind::Send, {QStringLiteral("a.bin"), QStringLiteral("my photo.jpg")}},
        {QStringLiteral("drag 'a picture.png'"), Kind::Drag, {QStringLiteral("a picture.png")}},
        {QStringLiteral("clip  \"quoted\"  text "), Kind::Clip, {QStringLiteral(" \"quoted\"  text")}},
        {QStringLiteral("clip-file \"notes file.txt\""), Kind::ClipFile, {QStringLiteral("notes file.txt")}},
        {QStringLiteral("paste"), Kind::Paste, {}},
        {QStringLiteral("forget"), Kind::Forget, {}},
        {QStringLiteral("park"), Kind::Park, {}},
        {QStringLiteral("choose 2"), Kind::Choose, {QStringLiteral("2")}},
        {QStringLiteral("withdraw"), Kind::Withdraw, {}},
        {QStringLiteral("decline"), Kind::Decline, {}},
        {QStringLiteral("choose"), std::nullopt, {}},
        {QStringLiteral("park now"), std::nullopt, {}},
        {QStringLiteral("help"), Kind::Help, {}},
        {QStringLiteral("quit"), Kind::Quit, {}},
        {QStringLiteral("send"), std::nullopt, {}},
        {QStringLiteral("send \"open"), std::nullopt, {}},
        {QStringLiteral("drag a b"), std::nullopt, {}},
        {QStringLiteral("clip"), std::nullopt, {}},
        {QStringLiteral("quit now"), std::nullopt, {}},
        {QStringLiteral("sendx a"), std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const auto parsed = parsePeerCommand(c.line);
        // Stops the test on a mismatch, so that the kind read below is present whenever a command
        // was parsed.
        ASSERT_EQ(parsed.command.has_value(), c.kind.has_value()) << c.line.toStdString();
        if (parsed.command) {
            EXPECT_EQ(parsed.command->kind, *c.kind) << c.line.toStdString();
            EXPECT_EQ(parsed.command->arguments, c.arguments) << c.line.toStdString();
        } else {
            EXPECT_FALSE(parsed.error.isEmpty());
        }
    }
}

TEST(PeerCommand, HelpListsEveryCommand) {
    const QString help = peerCommandsHelp();
    for (const char* name : {"send", "drag", "clip", "clip-file", "paste", "park", "choose", "withdraw", "decline", "forget", "help", "quit"}) {
        // The spaces around the name keep "clip" from being found in the line for "clip-file".
        EXPECT_TRUE(help.contains(QStringLiteral("  %1 ").arg(QLatin1String(name)))) << name;
    }
}

// Creates a file with exactly the given mode and returns its path. Failures are reported with
// EXPECT because the ASSERT macros can only be used in functions that return void.
QString writeFile(const test::TestFolder& folder, const char* name, const QByteArray& content, mode_t mode) {
    const QString path = folder.file(QLatin1String(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // The mode is set afterwards because the one a new file gets depends on the umask of the
    // process.
    EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    return path;
}

TEST(CodeFile, ReadsAPrivateFileAndRefusesTheRestWithTheReason) {
    test::TestFolder folder;
    const QString code = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    // Only the first line is the code; the newline and what follows must not end up in it.
    const QString good = writeFile(folder, "good", code.toUtf8() + "\nignored\n", 0600);
    const QString open = writeFile(folder, "open", code.toUtf8(), 0644);
    const QString groupWritable = writeFile(folder, "group", code.toUtf8(), 0620);

    const auto read = readCodeFile(good);
    EXPECT_EQ(read.code, code);

    // Any access for others is enough to refuse: 0644 lets them read, 0620 lets the group write.
    // The message gives the mode found, and for the readable file also the command that mends it.
    const struct {
        QString path;
        QString problem;
    } refused[] = {
        {folder.file(QStringLiteral("missing")), QStringLiteral("does not exist")},
        {open, QStringLiteral("can be read or changed by other users (mode 0644); make it private with: chmod 600 ")},
        {groupWritable, QStringLiteral("(mode 0620)")},
        {folder.path(), QStringLiteral("is not a regular file")},
    };
    for (const auto& c : refused) {
        const auto result = readCodeFile(c.path);
        EXPECT_FALSE(result.code) << c.path.toStdString();
        EXPECT_TRUE(result.problem.contains(c.problem)) << result.problem.toStdString();
        // The reason may be shown to the user, so it must not contain the code itself.
        EXPECT_FALSE(result.problem.contains(code));
    }
}

// The desktop side's role is named as the protocol names it, or as the user knows it.
TEST(PeerOptions, TheRoleWords) {
    // "mac" and "desktop" lead to the same role. The words are matched by exact case, so "Desktop"
    // is refused like an empty word.
    const struct {
        const char* word;
        std::optional<link::Role> role;
    } cases[] = {{"phone", link::Role::Phone}, {"mac", link::Role::Mac}, {"desktop", link::Role::Mac},
                 {"Desktop", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const auto parsed = parsePeerOptions({QStringLiteral("tavrin-peer"), QStringLiteral("--role"),
                                              QString::fromLatin1(c.word), QStringLiteral("--data"), QStringLiteral("/d")});
        ASSERT_EQ(parsed.options.has_value(), c.role.has_value()) << parsed.error.toStdString();
        if (c.role) {
            EXPECT_EQ(parsed.options->role, *c.role);
        }
    }
}

// An unknown option is named wherever it stands, also last, where no value follows it.
TEST(PeerOptions, AWrongOptionIsNamed) {
    // An option is checked for being known before its value is looked for: a final --bogus is
    // called unknown, while a final --data is known and lacks its value.
    const struct {
        QStringList arguments;
        QString error;
    } cases[] = {
        {{QStringLiteral("--bogus")}, QStringLiteral("unknown option --bogus")},
        {{QStringLiteral("--role"), QStringLiteral("phone"), QStringLiteral("--bogus")},
         QStringLiteral("unknown option --bogus")},
        {{QStringLiteral("--bogus"), QStringLiteral("x")}, QStringLiteral("unknown option --bogus")},
        {{QStringLiteral("--role"), QStringLiteral("phone"), QStringLiteral("--data")},
         QStringLiteral("--data needs a value")},
    };
    for (const auto& c : cases) {
        // The program's name comes first, as in a real argument list, and must not be taken for an
        // option.
        const auto parsed = parsePeerOptions(QStringList{QStringLiteral("tavrin-peer")} + c.arguments);
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.error, c.error) << c.arguments.join(u' ').toStdString();
    }
}

TEST(PeerOptions, ListenGoesWithAPhonePeerCode) {
    const QStringList base{QStringLiteral("tavrin-peer"), QStringLiteral("--role"), QStringLiteral("phone"),
                           QStringLiteral("--data"), QStringLiteral("/tmp/x")};
    const auto with = [&](const QStringList& more) { return parsePeerOptions(base + more); };

    const auto listening =
        with({QStringLiteral("--phone-peer"), QStringLiteral("--listen"), QStringLiteral("--code-file"), QStringLiteral("f")});
    ASSERT_TRUE(listening.options);
    EXPECT_TRUE(listening.options->listen);
    EXPECT_FALSE(with({QStringLiteral("--phone-peer"), QStringLiteral("--code-file"), QStringLiteral("f")}).options->listen);
    // Both companions are required: --listen is refused without --phone-peer and, in the next
    // case, without a code file.
    EXPECT_FALSE(with({QStringLiteral("--listen"), QStringLiteral("--code-file"), QStringLiteral("f")}).options);
    EXPECT_FALSE(with({QStringLiteral("--phone-peer"), QStringLiteral("--listen")}).options);
}

TEST(PeerOptions, NearbyRunsThePhonePeerLinkOnThePhoneRoleOnly) {
    const auto parse = [](const QString& role, const QStringList& more) {
        return parsePeerOptions(QStringList{QStringLiteral("tavrin-peer"), QStringLiteral("--role"), role,
                                            QStringLiteral("--data"), QStringLiteral("/tmp/x")} +
                                more);
    };
    // Needs neither --phone-peer nor a code file: --nearby turns the phone peer link on by itself.
    const auto nearby = parse(QStringLiteral("phone"), {QStringLiteral("--nearby")});
    ASSERT_TRUE(nearby.options);
    EXPECT_TRUE(nearby.options->nearby);
    EXPECT_TRUE(nearby.options->phonePeer);
    EXPECT_FALSE(parse(QStringLiteral("mac"), {QStringLiteral("--nearby")}).options);
    EXPECT_FALSE(parse(QStringLiteral("phone"), {QStringLiteral("--nearby"), QStringLiteral("--cube")}).options);
}

TEST(PeerOutput, PlainProgressLinesAtEachQuarterAndEscapedText) {
    QString text;
    QTextStream stream(&text);
    PeerOutput output(stream, false);
    // A line is printed only when a new quarter is reached: 10 is below the first, 30 prints 25%,
    // 49 is still in that quarter, 50 prints 50%, 99 prints 75% and 100 prints 100%. The
    // percentage is the quarter, while the bytes are the real count.
    for (const qint64 sent : {10, 30, 49, 50, 99, 100}) {
        output.progress(QStringLiteral("a\x1b.bin"), sent, 100);
    }
    output.endProgress();
    // A total of zero has no quarters and prints nothing. The next file starts afresh, and jumping
    // straight to its end prints one line rather than four.
    output.progress(QStringLiteral("empty"), 0, 0);
    output.progress(QStringLiteral("b"), 100, 100);
    EXPECT_EQ(text, QStringLiteral("sending: a\\x1b.bin 25% (30 of 100 bytes)\n"
                                   "sending: a\\x1b.bin 50% (50 of 100 bytes)\n"
                                   "sending: a\\x1b.bin 75% (99 of 100 bytes)\n"
                                   "sending: a\\x1b.bin 100% (100 of 100 bytes)\n"
                                   "sending: b 100% (100 of 100 bytes)\n"));
}

TEST(PeerOutput, TerminalBarIsRedrawnInPlaceAndClearedBeforeALine) {
    QString text;
    QTextStream stream(&text);
    PeerOutput output(stream, true);
    output.progress(QStringLiteral("f"), 50, 100);
    output.say(QStringLiteral("status: connected"));
    output.say(QStringLiteral("again"));
    // The carriage return goes back to the start of the line and the sequence ESC [K clears what
    // is left of it. The first message wipes the bar this way; the second finds no bar and is
    // written plainly.
    EXPECT_EQ(text, QStringLiteral("\r[###############               ]  50% f\x1b[K\r\x1b[Kstatus: connected\nagain\n"));
}

TEST(PeerClipboard, AnOfferSaysWhatKindOfThingItHolds) {
    using Preview = link::ClipboardPreview::Kind;
    // Plain text is shown as it is and a link gets a label in front, while a picture or a document
    // is named by its kind alone.
    const struct {
        link::ClipboardPreview preview;
        QString said;
    } cases[] = {
        {{Preview::Text, QStringLiteral("hello"), std::nullopt}, QStringLiteral("hello")},
        {{Preview::Link, QStringLiteral("https://example.org/"), std::nullopt}, QStringLiteral("a link https://example.org/")},
        {{Preview::Image, std::nullopt, QByteArray("png")}, QStringLiteral("a picture")},
        {{Preview::Document, std::nullopt, std::nullopt}, QStringLiteral("a document")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describeOffer(c.preview), c.said);
    }
}

TEST(FileSender, SaysWhyAFileCannotBeRead) {
    test::TestFolder folder;
    const QString empty = writeFile(folder, "empty", {}, 0600);
    // Opening a fifo for reading normally blocks until a writer comes, so the check has to refuse
    // it without waiting on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file(QStringLiteral("fifo"))).constData(), 0600), 0);
    // No reason means the file can be sent, and being empty is not a reason.
    EXPECT_EQ(unreadableReason(empty), std::nullopt);
    EXPECT_EQ(unreadableReason(folder.file(QStringLiteral("missing"))), QStringLiteral("no such file"));
    EXPECT_EQ(unreadableReason(folder.path()), QStringLiteral("a folder, not a file"));
    EXPECT_EQ(unreadableReason(folder.file(QStringLiteral("fifo"))), QStringLiteral("not a regular file"));
}

} // namespace
} // namespace tavrin::peer
