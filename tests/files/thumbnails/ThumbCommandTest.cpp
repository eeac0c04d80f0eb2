/*
 * Runs the command-line tool as a separate process and checks its exit code, its output and the
 * PNG it leaves behind. The fixture makes one container in a test folder; the tests put source
 * files into its documents folder and pass the container's root through --data, so tool and test
 * meet only on disk. One test takes several kinds of content to a readable PNG and counts the
 * cached pictures; the other expects 2 for malformed arguments and 1 for a missing document.
 */
#include "ThumbnailTestSupport.h"
#include "platform/settings/AppContainer.h"

#include <QImageReader>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

namespace tavrin::files::test {
namespace {

class ThumbCommandTest : public ::testing::Test {
protected:
    struct Run {
        // Stays -1 when there is no exit code to report, so it cannot be mistaken for the 0, 1 and
        // 2 that the tests expect.
        int exitCode = -1;
        QString output;
    };

    Run thumb(const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral(TAVRIN_FILES_TOOL),
                   QStringList{QStringLiteral("--data"), container_.root(), QStringLiteral("thumb")} +
                       arguments);
        EXPECT_TRUE(tool.waitForFinished(60000)) << tool.errorString().toStdString();
        // A crash is turned into -1, since its exit code would mean nothing. Standard output comes
        // first and errors after it, whatever order the tool wrote them in.
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
                QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError())};
    }

    QString document(const QString& name) const { return container_.documents() + QLatin1Char('/') + name; }

    tavrin::test::TestFolder folder_;
    // Must come after folder_, because members are built in the order of declaration and the
    // container's path lies inside that folder.
    AppContainer container_ = *AppContainer::open(folder_.file(QStringLiteral("container")));
};

TEST_F(ThumbCommandTest, WritesViewablePngsOfContent) {
    const struct {
        const char* name;
        std::function<void(const QString&)> write;
    } cases[] = {
        {"photo.jpg", writeTurnedJpeg},
        {"alpha.png", writeAlphaPng},
        {"page.pdf", writePdf},
        {"clip.mp4", [](const QString& path) { writeMp4(path, QColor(30, 160, 60)); }},
        {"notes.txt", [](const QString& path) { writeBytes(path, "Dear diary,\nthumbnails today.\n"); }},
    };
    for (const auto& testCase : cases) {
        const QString name = QString::fromUtf8(testCase.name);
        SCOPED_TRACE(testCase.name);
        testCase.write(document(name));
        const QString out = folder_.file(name + QStringLiteral(".thumb.png"));
        const Run run =
            thumb({QStringLiteral("--scale"), QStringLiteral("2"), QStringLiteral("document:") + name, out});
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("\tcontent\t"))) << run.output.toStdString();

        QImageReader reader(out);
        // Makes the reader go by the bytes, so the .png suffix of the output name cannot pass the
        // check by itself.
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), "png");
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        // Scale 2 allows 352 pixels on the longest side, 176 for each unit of scale. The lower
        // bound of 160 leaves room for small sources, which are not enlarged.
        EXPECT_LE(std::max(image.width(), image.height()), 352);
        EXPECT_GE(std::max(image.width(), image.height()), 160);
    }
    // Content pictures went to the container's disk cache.
    EXPECT_EQ(
        QDir(container_.caches() + QStringLiteral("/TavrinFileThumbnails-v1")).entryList(QDir::Files).size(),
        int(std::size(cases)));
}

TEST_F(ThumbCommandTest, RefusesBadArguments) {
    writeAlphaPng(document(QStringLiteral("alpha.png")));
    const QString out = folder_.file(QStringLiteral("out.png"));
    // Each list breaks one thing: a zero scale, a scale that is no number, an option other than
    // --scale, and a document path that climbs out of its folder.
    const QStringList bad[] = {
        {QStringLiteral("--scale"), QStringLiteral("0"), QStringLiteral("document:alpha.png"), out},
        {QStringLiteral("--scale"), QStringLiteral("many"), QStringLiteral("document:alpha.png"), out},
        {QStringLiteral("--size"), QStringLiteral("2"), QStringLiteral("document:alpha.png"), out},
        {QStringLiteral("--scale"), QStringLiteral("2"), QStringLiteral("document:../alpha.png"), out},
    };
    for (const QStringList& arguments : bad) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        EXPECT_EQ(thumb(arguments).exitCode, 2);
    }
    // The arguments are well formed here and only the file is absent, hence 1 and not 2.
    EXPECT_EQ(
        thumb({QStringLiteral("--scale"), QStringLiteral("2"), QStringLiteral("document:missing.png"), out})
            .exitCode,
        1);
    // The runs above share this output path, so one check at the end covers them all.
    EXPECT_FALSE(QFileInfo::exists(out));
}

} // namespace
} // namespace tavrin::files::test
