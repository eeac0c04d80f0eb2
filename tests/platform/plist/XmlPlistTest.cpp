/*
 * Feeds hand-written XML to the decoder and checks values, error kinds and limits. document() adds
 * the usual header and root element around a body, and nestedArrays() builds on it for depth
 * tests. One large document, kEveryType, serves twice: it must decode to an exact expected value,
 * and its incomplete prefixes must fail. Bad inputs are paired with the error they should give,
 * which failsWith() compares.
 */
#include "PlistTestSupport.h"
#include "platform/plist/Codec.h"

#include <gtest/gtest.h>
#include <limits>

namespace tavrin::plist {
namespace {

QByteArray document(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

// A depth of 2 gives <array><array></array></array> inside the root element. The root itself is
// not included in the depth.
QByteArray nestedArrays(int depth) {
    return document(QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth));
}

// The layout is part of the test: the raw literal keeps its tabs and line breaks, the data element
// is split over two lines, and one integer has spaces around its digits. Changing an element here
// means changing the expected value in ReadsEveryType.
const QByteArray kEveryType = document(R"(<!-- written by hand -->
<dict>
	<key>string</key><string>&lt;a &amp; b&gt; 😀</string>
	<key>empty string</key><string/>
	<key>cdata</key><string><![CDATA[<raw>]]></string>
	<key>integers</key>
	<array><integer>-42</integer><integer>18446744073709551615</integer><integer> 0 </integer></array>
	<key>reals</key>
	<array><real>1.5</real><real>-1e-3</real><real>+infinity</real><real>-inf</real><real>nan</real></array>
	<key>dates</key>
	<array><date>2001-01-01T00:00:00Z</date><date>1970-01-01T00:00:00Z</date><date>2024-02-29T12:34:56Z</date></array>
	<key>data</key>
	<data>
	AAECAwQFBgcICQoLDA0ODxAREhMU
	FRYXGBkaGxwdHh8g
	</data>
	<key>flags</key><array><true/><false/></array>
	<key>empty</key><array><array/><dict/></array>
	<key>ключ</key><dict><key>nested</key><dict/></dict>
</dict>)");

TEST(XmlPlist, ReadsEveryType) {
    QByteArray ramp;
    // The bound is inclusive, giving 33 bytes from 0 to 32.
    for (int i = 0; i <= 32; ++i) {
        ramp.append(char(i));
    }
    const double infinity = std::numeric_limits<double>::infinity();
    // Dates count seconds from the start of 2001 in UTC. For 2024-02-29T12:34:56Z that is 8459
    // days * 86400 = 730857600, plus 45296 seconds into the day, making 730902896. The 1970 date
    // is 11323 days earlier than the origin, hence the negative number.
    const Value expected = Dictionary{
        {QStringLiteral("string"), QStringLiteral("<a & b> 😀")},
        {QStringLiteral("empty string"), QString()},
        {QStringLiteral("cdata"), QStringLiteral("<raw>")},
        {QStringLiteral("integers"), Array{-42, std::numeric_limits<std::uint64_t>::max(), 0}},
        {QStringLiteral("reals"),
         Array{1.5, -1e-3, infinity, -infinity, std::numeric_limits<double>::quiet_NaN()}},
        {QStringLiteral("dates"), Array{Date{0}, Date{-978307200}, Date{730902896}}},
        {QStringLiteral("data"), ramp},
        {QStringLiteral("flags"), Array{true, false}},
        {QStringLiteral("empty"), Array{Array{}, Dictionary{}}},
        {QStringLiteral("ключ"), Dictionary{{QStringLiteral("nested"), Dictionary{}}}},
    };
    // decode() isn't told the format, so it must recognise the XML itself and agree with
    // decodeXml().
    for (const auto& result : {decodeXml(kEveryType), decode(kEveryType)}) {
        ASSERT_TRUE(result) << description(result.error()).toStdString();
        EXPECT_EQ(result.value(), expected);
    }
}

TEST(XmlPlist, RejectsWhatIsNotAWellFormedPropertyList) {
    // The error kinds draw a line. NotPropertyList is for input without a plist root or with
    // entity declarations, even unused ones; Malformed is for faults found within or after such a
    // root. Unsupported marks integers that are properly written but out of range:
    // 18446744073709551616 is 2^64, one above the unsigned maximum, and -9223372036854775809 is
    // one below the signed minimum.
    const test::BadInput cases[] = {
        {"empty", QByteArray(), DecodeError::NotPropertyList},
        {"plain text", "hello", DecodeError::NotPropertyList},
        {"other root", "<dict></dict>", DecodeError::NotPropertyList},
        {"entity declarations",
         "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaa\">]><plist><string>x</string></plist>",
         DecodeError::NotPropertyList},
        {"no value", document(""), DecodeError::Malformed},
        {"two values", document("<true/><false/>"), DecodeError::Malformed},
        {"unclosed", "<plist><array><true/>", DecodeError::Malformed},
        {"mismatched tags", document("<array></dict>"), DecodeError::Malformed},
        {"text between values", document("<array>x<true/></array>"), DecodeError::Malformed},
        {"key without value", document("<dict><key>a</key></dict>"), DecodeError::Malformed},
        {"value without key", document("<dict><string>a</string></dict>"), DecodeError::Malformed},
        {"element inside a string", document("<string><b/></string>"), DecodeError::Malformed},
        {"content in true", document("<true>yes</true>"), DecodeError::Malformed},
        {"unknown element", document("<uid>1</uid>"), DecodeError::Malformed},
        {"integer with letters", document("<integer>12a</integer>"), DecodeError::Malformed},
        {"empty integer", document("<integer/>"), DecodeError::Malformed},
        {"integer above 64 bits", document("<integer>18446744073709551616</integer>"),
         DecodeError::Unsupported},
        {"integer below 64 bits", document("<integer>-9223372036854775809</integer>"),
         DecodeError::Unsupported},
        {"real that is no number", document("<real>one</real>"), DecodeError::Malformed},
        {"date without zone", document("<date>2001-01-01T00:00:00</date>"), DecodeError::Malformed},
        {"date with month 13", document("<date>2001-13-01T00:00:00Z</date>"), DecodeError::Malformed},
        {"date with fractions", document("<date>2001-01-01T00:00:00.5Z</date>"), DecodeError::Malformed},
        {"bad base64", document("<data>!!!!</data>"), DecodeError::Malformed},
        {"trailing content", document("<true/>") + "<true/>", DecodeError::Malformed},
    };
    // The binding follows the member order of BadInput, and the name identifies the failing case
    // in the output.
    for (const auto& [name, bytes, error] : cases) {
        EXPECT_TRUE(test::failsWith(decodeXml(bytes), error)) << name;
    }
}

TEST(XmlPlist, LimitsNestingDepth) {
    // Tests both sides of the limit: exactly kMaxDepth arrays are accepted and one more is
    // refused.
    EXPECT_TRUE(decodeXml(nestedArrays(kMaxDepth)));
    EXPECT_TRUE(test::failsWith(decodeXml(nestedArrays(kMaxDepth + 1)), DecodeError::TooDeep));
}

TEST(XmlPlist, EveryTruncationFailsCleanly) {
    // sizeof counts the terminating zero, so 9 - 1 = 8 characters are added and complete is the
    // offset just past the closing tag. The loop stops short of it because a document lacking only
    // its last newline is already whole. Some cuts fall inside a multi-byte UTF-8 character.
    const qsizetype complete = kEveryType.indexOf("</plist>") + qsizetype(sizeof("</plist>") - 1);
    for (qsizetype length = 0; length < complete; ++length) {
        EXPECT_FALSE(decodeXml(kEveryType.left(length))) << length;
    }
}

} // namespace
} // namespace tavrin::plist
