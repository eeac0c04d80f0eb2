/*
 * Runs the photos command line tool as a separate process against a temporary data folder and
 * checks its exit codes, output and error text. One test feeds it a damaged movie; the other takes
 * a library through add, list, access, rm and trash, with each step relying on the state left by
 * the one before. Midway it opens the same library through PhotoStore, to show that the tool and
 * an application share one library.
 */
#include "StoreTestSupport.h"
#include "support/MediaFixtures.h"

#include <QFile>
#include <QProcess>

namespace tavrin::photostore::test {
namespace {

struct ToolRun {
    // Stays at -1 unless a run fills it in.
    int exitCode = -1;
    QString out;
    QString err;
};

class PhotosToolTest : public ::testing::Test {
protected:
    // Puts the data folder before the command's own arguments, so no run touches a library outside
    // the fixture, then blocks until the tool ends and collects both output streams.
    ToolRun photos(const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral(TAVRIN_PHOTOS_TOOL),
                   QStringList{QStringLiteral("--data"), root.path()} + arguments);
        EXPECT_TRUE(tool.waitForFinished());
        return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
                QString::fromUtf8(tool.readAllStandardError())};
    }

    tavrin::test::TestFolder root;
    // Source files live apart from the tool's data folder.
    tavrin::test::TestFolder files;
};

TEST_F(PhotosToolTest, ABrokenMovieIsRefusedWithOurLineAlone) {
    // An MPEG-4 file type box and nothing after it: the demuxer finds no movie box.
    const QByteArray header = QByteArray::fromHex("00000018667479706d703432000000006d703432") +
                              QByteArray::fromHex("69736f6d");
    const QString broken = files.write(QStringLiteral("broken.mp4"), header + QByteArray(64, '\0'));

    const ToolRun added = photos({QStringLiteral("add"), broken});
    EXPECT_EQ(added.exitCode, 1);
    // Compares the whole error stream, so a single extra message from the media libraries would
    // fail the test.
    EXPECT_EQ(added.err.toStdString(), QStringLiteral("tavrin-photos: %1: not a photo or video\n").arg(broken).toStdString());
}

TEST_F(PhotosToolTest, FillsAndInspectsALibraryTheApplicationSees) {
    const QString picture = files.write(QStringLiteral("beach.jpg"), image("jpeg", {16, 12}));
    const QString clip = files.file(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(writeMovie(clip, {}));
    const QString text = files.write(QStringLiteral("notes.txt"), "hello");

    // The text file stands between the two media files: the clip is still added after the refusal,
    // while the exit code reports that something failed.
    const ToolRun added = photos({QStringLiteral("add"), picture, text, clip});
    EXPECT_EQ(added.exitCode, 1) << "one file was not media";
    EXPECT_TRUE(added.err.contains(QStringLiteral("notes.txt: not a photo or video")));
    const QStringList lines = added.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The identifier is the first word of the line printed for an added file; the later commands
    // take it as an argument.
    const QString pictureId = lines[0].section(QLatin1Char(' '), 0, 0);
    EXPECT_TRUE(QFile::exists(picture)) << "added files are copied";

    const ToolRun listed = photos({QStringLiteral("list")});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_TRUE(listed.out.contains(pictureId + QStringLiteral("  photo")));
    EXPECT_TRUE(listed.out.contains(QStringLiteral("16x12  beach.jpg")));
    EXPECT_TRUE(listed.out.contains(QStringLiteral("video")));

    const ToolRun access = photos(
        {QStringLiteral("access"), QStringLiteral("read-write"), QStringLiteral("limited"), pictureId});
    EXPECT_EQ(access.out, QStringLiteral("read-write: limited\n"));
    // An application on the same folder sees the selection.
    auto app = PhotoStore::openNow(PhotoStore::libraryFolder(root.path()), {});
    ASSERT_TRUE(app);
    EXPECT_EQ(app->authorizationStatus(AccessLevel::ReadWrite), AuthorizationStatus::Limited);
    EXPECT_EQ(identifiers(fetch(*app)), QStringList{pictureId});

    EXPECT_EQ(photos({QStringLiteral("rm"), pictureId}).exitCode, 0);
    EXPECT_FALSE(photos({QStringLiteral("list")}).out.contains(pictureId));
    EXPECT_TRUE(photos({QStringLiteral("trash")}).out.contains(pictureId));
    // The asset is already in the trash, so removing it a second time is an error.
    const ToolRun again = photos({QStringLiteral("rm"), pictureId});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_FALSE(again.err.isEmpty());
    // An argument that is a path and not an identifier gives exit code 2, distinct from the 1 for
    // an asset that cannot be removed.
    EXPECT_EQ(photos({QStringLiteral("rm"), QStringLiteral("../Originals")}).exitCode, 2);
}

} // namespace
} // namespace tavrin::photostore::test
