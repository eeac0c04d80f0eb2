#include "FilesTestSupport.h"
#include "files/FileSystem.h"
#include "platform/runtime/PrintableText.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tavrin::files {
namespace {

using test::readFile;
using test::wait;

// Whatever bytes a name holds, it reads back to the same bytes; UTF-8 reads as the text it is.
TEST(FileNameBytes, EveryNameReadsBackToItsBytes) {
    const struct {
        const char* what;
        QByteArray bytes;
        QString read;
    } cases[] = {
        {"UTF-8", QByteArray("caf\xC3\xA9 \xF0\x9F\x98\x80.txt"), QStringLiteral("café \U0001F600.txt")},
        {"a Latin-1 byte", QByteArray("caf\xE9.txt"), QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(".txt")},
        {"a sequence cut short", QByteArray("a\xE2\x82.b"), QStringLiteral("a") + QChar(0xDCE2) + QChar(0xDC82) + QStringLiteral(".b")},
        {"an overlong slash", QByteArray("\xC0\xAF"), QString(QChar(0xDCC0)) + QChar(0xDCAF)},
        {"an encoded surrogate", QByteArray("\xED\xA0\x80"), QString(QChar(0xDCED)) + QChar(0xDCA0) + QChar(0xDC80)},
        {"past U+10FFFF", QByteArray("\xF4\x90\x80\x80"),
         QString(QChar(0xDCF4)) + QChar(0xDC90) + QChar(0xDC80) + QChar(0xDC80)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fileNameFromNative(c.bytes), c.read);
        EXPECT_EQ(nativeFileName(fileNameFromNative(c.bytes)), c.bytes);
    }
    // A stray surrogate that no name read could give is written as U+FFFD.
    EXPECT_EQ(nativeFileName(QString(QChar(0xD800)) + QStringLiteral("x")), QByteArray("\xEF\xBF\xBDx"));
}

class ForeignName : public test::LibraryFixture {
protected:
    // Writes a document whose name is `name` as the system names it.
    QString writeNative(const QByteArray& name, const QByteArray& bytes) {
        const QByteArray path = QFile::encodeName(documentsPath()) + '/' + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
        ::close(fd);
        return fileNameFromNative(path);
    }
};

// A document whose name is not UTF-8 is listed (its odd byte shown as U+FFFD), read, sent and burned
// like any other.
TEST_F(ForeignName, ADocumentWhoseNameIsNotUtf8IsListedReadSentAndBurned) {
    QDir().mkpath(documentsPath());
    writeNative("caf\xE9.txt", "contents");
    const std::vector<TavrinFileEntry> listed = files();
    ASSERT_EQ(listed.size(), 1u);
    const TavrinFileEntry& entry = listed.front();
    EXPECT_EQ(isolatedName(entry.name), QStringLiteral("\u2068caf\ufffd.txt\u2069"));
    EXPECT_EQ(entry.size, 8);

    const FileAccessPtr access = wait(library().preparePreview(entry.id));
    EXPECT_EQ(readFile(access->readPath()), "contents") << "readers open it";
    const TransferSourcePtr source = wait(library().prepareTransfer(entry.id));
    EXPECT_EQ(readFile(source->path()), "contents") << "a send reads it";

    const auto burned = wait(library().trash(listed));
    EXPECT_TRUE(burned.errors.isEmpty()) << burned.errors.join(u'\n').toStdString();
    EXPECT_TRUE(burned.removed.contains(entry.id));
    EXPECT_TRUE(files().empty());
    const QByteArray trash = QFile::encodeName(QDir::cleanPath(trashPath() + QStringLiteral("/..")));
    EXPECT_EQ(::access((trash + "/files/caf\xE9.txt").constData(), R_OK), 0) << "in the trash under its own name";
    const QByteArray info = trash + "/info/caf\xE9.txt.trashinfo";
    const int fd = ::open(info.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << "with its info file";
    char text[512] = {};
    EXPECT_GT(::read(fd, text, sizeof text - 1), 0);
    ::close(fd);
    EXPECT_TRUE(QByteArray(text).contains("/caf%E9.txt\nDeletionDate=")) << text;
}

} // namespace
} // namespace tavrin::files
