/*
 * Checks the codec against Python's plistlib in both directions, so that an error shared by our
 * encoder and decoder can't hide. For reading, a sample goes as tagged JSON to the script, which
 * writes a plist that our decoder must turn back into the sample. For writing, our binary file is
 * dumped by the script and compared as JSON. Dates are first reduced to the precision that
 * survives each path.
 */
#include "PlistTestSupport.h"
#include "platform/plist/Codec.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cmath>
#include <gtest/gtest.h>

namespace tavrin::plist {
namespace {

// Runs plist_reference.py with `arguments`, feeding it `input`; returns its output, or fails the test.
QByteArray runReference(const QStringList& arguments, const QByteArray& input = {}) {
    // The helper returns a value, so it uses EXPECT: gtest's ASSERT macros need a void function.
    // After a failure the caller still receives whatever was printed.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 QStringList{QStringLiteral(TAVRIN_PLIST_REFERENCE_SCRIPT)} + arguments);
    python.write(input);
    // Signals end of input; a child reading stdin to its end would otherwise block, and the wait
    // below has no timeout.
    python.closeWriteChannel();
    python.waitForFinished(-1);
    const QByteArray errors = python.readAllStandardError();
    EXPECT_EQ(python.error(), QProcess::UnknownError) << python.errorString().toStdString();
    EXPECT_EQ(python.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(python.exitCode(), 0) << errors.toStdString();
    return python.readAllStandardOutput();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// What a date becomes after plistlib holds it: whole microseconds in binary files, whole seconds
// (rounded down) in XML.
double atMicroseconds(double seconds) {
    // Same rounding as the default form of tagged(), so 1.0000001 is expected back as 1.0.
    return double(std::llround(seconds * 1e6)) / 1e6;
}

// Floor moves towards earlier times, so -1.5 becomes -2. Rounding to microseconds comes first:
// 0.9999999 gives 1, not 0.
double atWholeSeconds(double seconds) {
    return std::floor(atMicroseconds(seconds));
}

class PlistlibCrossCheck : public ::testing::TestWithParam<test::Sample> {
protected:
    // The sample written by plistlib in `format` ("binary" or "xml").
    QByteArray writtenByPlistlib(const char* format) {
        const QString path = folder_.file(QStringLiteral("plistlib.plist"));
        runReference({QStringLiteral("write"), QLatin1String(format), path},
                     QJsonDocument(test::tagged(GetParam().value).toObject()).toJson());
        return readFile(path);
    }

    tavrin::test::TestFolder folder_;
};

TEST_P(PlistlibCrossCheck, ReadsPlistlibBinary) {
    const auto result = decodeBinary(writtenByPlistlib("binary"));
    ASSERT_TRUE(result) << description(result.error()).toStdString();
    EXPECT_EQ(result.value(), test::withDates(GetParam().value, atMicroseconds));
}

TEST_P(PlistlibCrossCheck, ReadsPlistlibXml) {
    const auto result = decodeXml(writtenByPlistlib("xml"));
    ASSERT_TRUE(result) << description(result.error()).toStdString();
    EXPECT_EQ(result.value(), test::withDates(GetParam().value, atWholeSeconds));
}

TEST_P(PlistlibCrossCheck, PlistlibReadsOurBinary) {
    const QString path = folder_.file(QStringLiteral("ours.plist"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encodeBinary(GetParam().value));
    // Flushes buffered bytes to disk before the other process opens the file.
    file.close();

    const auto dumped = QJsonDocument::fromJson(runReference({QStringLiteral("dump"), path}));
    const auto expected = QJsonDocument(test::tagged(GetParam().value).toObject());
    // Parsed documents are compared, so key order and whitespace don't matter. The text is cut
    // because the largest sample has 70000 elements.
    EXPECT_EQ(dumped, expected) << "plistlib read:\n"
                                << dumped.toJson().left(4000).toStdString() << "\nexpected:\n"
                                << expected.toJson().left(4000).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Samples, PlistlibCrossCheck, ::testing::ValuesIn(test::samples()),
                         [](const auto& sample) { return sample.param.name; });

} // namespace
} // namespace tavrin::plist
