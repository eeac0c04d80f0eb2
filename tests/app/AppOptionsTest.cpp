/*
 * Pins down how a start reads its command line and how it passes a URL to an application already
 * running. parseAppOptions() yields options or an error text; handedUrl() decides which texts
 * count as a URL; handOverMessage() writes a URL, or none, as one line ending in a newline, and
 * readHandOverMessage() takes that line without the newline. The tables run their rows through one
 * of these functions and name the failing row.
 */
#include "app/AppOptions.h"
#include "app/HandedUrl.h"

#include <gtest/gtest.h>

using namespace tavrin::app;

namespace {

// The long fragment makes 28 + 5462 = 5490 characters, within the limit, while the last row passes
// it by the 14 characters of its scheme and slashes. The bare name has no colon and so no scheme,
// and a host may not hold a space.
TEST(HandedUrl, TakesOnlyValidUrlsOfOurScheme) {
    const struct {
        QString text;
        bool taken;
    } cases[] = {
        {QStringLiteral("tavrin-vask://settings"), true},
        {QStringLiteral("tavrin-vask://notifications#") + QString(5462, QLatin1Char('A')), true},
        {QStringLiteral("tavrin-vask://open?item=3"), true},
        {QStringLiteral("TAVRIN-VASK://settings"), true}, // schemes are case-insensitive
        {QStringLiteral("https://example.org"), false},
        {QStringLiteral("tavrin-vask"), false},
        {QStringLiteral("/tmp/file"), false},
        {QStringLiteral("tavrin-vask://host name"), false},
        {QString(), false},
        {QStringLiteral("tavrin-vask://") + QString(kMaximumHandedUrlLength, QLatin1Char('a')), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(handedUrl(c.text).has_value(), c.taken) << c.text.toStdString();
    }
}

// The limit is on the URL as a second start sends it, so whatever a start takes the running one reads.
TEST(HandedUrl, TheLimitIsOnTheUrlAsItIsHandedOver) {
    const QString prefix = QStringLiteral("tavrin-vask://open?name=");
    // The prefix takes 24 bytes, which leaves 8192 - 24 = 8168 for the value.
    const qsizetype room = kMaximumHandedUrlLength - prefix.size();
    // The accented row is 24 + 4084 = 4108 characters as text but 24 + 4084 * 6 = 24528 bytes when
    // encoded. The escaped row is the reverse: 24528 characters of text that shrink to 8192 bytes.
    const struct {
        const char* why;
        QString text;
        bool taken;
    } cases[] = {
        {"8192 bytes", prefix + QString(room, u'a'), true},
        {"8193 bytes", prefix + QString(room + 1, u'a'), false},
        // Each "é" is sent as "%C3%A9": short as text, far too long on the way.
        {"few characters, many bytes once encoded", prefix + QString(room / 2, QChar(0x00E9)), false},
        // Escaped letters are the letters themselves: long as text, 8192 bytes on the way.
        {"escaped letters", prefix + QStringLiteral("%61").repeated(room), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto url = handedUrl(c.text);
        ASSERT_EQ(url.has_value(), c.taken);
        if (url) {
            const QByteArray message = handOverMessage(url);
            // The outer optional tells whether the line could be read, the inner one whether it
            // carried a URL. chopped(1) drops the closing newline, which is not part of what the
            // reader is given.
            EXPECT_EQ(readHandOverMessage(message.chopped(1)), std::optional<std::optional<QUrl>>(url));
        }
    }
}

TEST(HandedUrl, HandOverMessagesRoundTripAndRejectOthers) {
    const auto url = handedUrl(QStringLiteral("tavrin-vask://open?name=caf%C3%A9"));
    ASSERT_TRUE(url);
    QByteArray message = handOverMessage(url);
    ASSERT_TRUE(message.endsWith('\n'));
    message.chop(1);
    EXPECT_EQ(readHandOverMessage(message), std::optional<std::optional<QUrl>>(url));

    // A start without a URL still has a line to send. Reading it must give a filled outer optional
    // with an empty inner one, which differs from the failure checked below.
    QByteArray empty = handOverMessage(std::nullopt);
    empty.chop(1);
    EXPECT_EQ(readHandOverMessage(empty), std::optional<std::optional<QUrl>>(std::optional<QUrl>()));

    // Each line breaks a rule: a foreign scheme, a space in the host, raw UTF-8 instead of
    // percent-encoding, a stray carriage return. The last is 24 + 9000 = 9024 bytes as received,
    // over the limit, though 3024 once decoded.
    for (const QByteArray& bad : {QByteArray("https://example.org"), QByteArray("tavrin-vask://a b"),
                                 QByteArray("tavrin-vask://caf\xc3\xa9"), QByteArray("tavrin-vask://a\r"),
                                 // Longer than any line a start sends, though short once its escapes are read.
                                 QByteArray("tavrin-vask://open?name=") + QByteArray("%61").repeated(3000)}) {
        EXPECT_FALSE(readHandOverMessage(bad)) << bad.toStdString();
    }
}

TEST(AppOptions, ParsesTheCommandLine) {
    // The first argument is the program's own name, and the folder passed separately is the
    // fallback for a missing --data. The options are asserted before use because an error leaves
    // them empty.
    const auto parsed = parseAppOptions({QStringLiteral("tavrin-vask"), QStringLiteral("--data"), QStringLiteral("/d"),
                                         QStringLiteral("--code-file"), QStringLiteral("/c"), QStringLiteral("--name"),
                                         QStringLiteral("Ana"), QStringLiteral("tavrin-vask://settings")},
                                        QStringLiteral("/standard"));
    ASSERT_TRUE(parsed.options) << parsed.error.toStdString();
    EXPECT_EQ(parsed.options->dataFolder, QStringLiteral("/d"));
    EXPECT_EQ(parsed.options->codeSource, QStringLiteral("/c"));
    EXPECT_EQ(parsed.options->deviceName, QStringLiteral("Ana"));
    EXPECT_EQ(parsed.options->url, QUrl(QStringLiteral("tavrin-vask://settings")));
    EXPECT_FALSE(parsed.options->pixelTransferDemo);

    // The demonstration option stands right before --data here and must not swallow it as its own
    // argument.
    const auto demo = parseAppOptions(
        {QStringLiteral("tavrin-vask"), QStringLiteral("--pixel-transfer-demo"), QStringLiteral("--data"), QStringLiteral("/d")},
        QStringLiteral("/standard"));
    ASSERT_TRUE(demo.options) << demo.error.toStdString();
    EXPECT_TRUE(demo.options->pixelTransferDemo);
    EXPECT_EQ(demo.options->dataFolder, QStringLiteral("/d"));

    const auto plain = parseAppOptions({QStringLiteral("tavrin-vask")}, QStringLiteral("/standard"));
    ASSERT_TRUE(plain.options);
    EXPECT_EQ(plain.options->dataFolder, QStringLiteral("/standard"));
    EXPECT_FALSE(plain.options->url);
}

// A later start hands the running application its URL alone; it names what else it was given.
TEST(AppOptions, TheDemonstrationTakesTheArgumentThatFollowsItUnlessItIsAnOptionOrAUrl) {
    // demoArgument is the text as typed, so 30 and fast are expected unchanged. std::nullopt means
    // that nothing followed, or that what followed was left to be read as an option or a URL.
    struct Case {
        QStringList arguments;
        std::optional<QString> demoArgument;
        std::optional<QUrl> url;
    };
    const QString demo = QStringLiteral("--pixel-transfer-demo");
    const Case cases[] = {
        {{demo, QStringLiteral("2.5")}, QStringLiteral("2.5"), std::nullopt},
        // Out of range or not a number: the demonstration ignores it, the start does not fail.
        {{demo, QStringLiteral("30")}, QStringLiteral("30"), std::nullopt},
        {{demo, QStringLiteral("fast")}, QStringLiteral("fast"), std::nullopt},
        {{demo, QStringLiteral("--name"), QStringLiteral("Ana")}, std::nullopt, std::nullopt},
        {{demo, QStringLiteral("tavrin-vask://settings")}, std::nullopt, QUrl(QStringLiteral("tavrin-vask://settings"))},
        {{demo}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = parseAppOptions(QStringList{QStringLiteral("tavrin-vask")} + c.arguments, QStringLiteral("/s"));
        ASSERT_TRUE(parsed.options) << c.arguments.join(u' ').toStdString() << ": " << parsed.error.toStdString();
        EXPECT_TRUE(parsed.options->pixelTransferDemo);
        EXPECT_EQ(parsed.options->pixelTransferDemoArgument, c.demoArgument) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(parsed.options->url, c.url);
    }
}

TEST(AppOptions, WhatALaterStartCannotHandOver) {
    const QString app = QStringLiteral("tavrin-vask");
    // The lists are compared in order: the third row gives --code-file before --name but expects
    // --name first, so the result does not follow the command line's order. Neither the data
    // folder nor the URL is reported.
    const struct {
        QStringList arguments;
        QStringList kept;
    } cases[] = {
        {{app}, {}},
        {{app, QStringLiteral("--data"), QStringLiteral("/d"), QStringLiteral("tavrin-vask://settings")}, {}},
        {{app, QStringLiteral("--code-file"), QStringLiteral("/c"), QStringLiteral("--name"), QStringLiteral("Ana")},
         {QStringLiteral("--name"), QStringLiteral("--code-file")}},
        {{app, QStringLiteral("--pixel-transfer-demo"), QStringLiteral("tavrin-vask://settings")},
         {QStringLiteral("--pixel-transfer-demo")}},
    };
    for (const auto& c : cases) {
        const auto parsed = parseAppOptions(c.arguments, QStringLiteral("/standard"));
        ASSERT_TRUE(parsed.options) << parsed.error.toStdString();
        EXPECT_EQ(optionsNotHandedOver(*parsed.options), c.kept) << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
}

// An unknown option is named wherever it stands, also last, where no value follows it.
TEST(AppOptions, AWrongOptionIsNamed) {
    // A lone --bogus must be called unknown and not be said to lack a value. The texts are
    // compared in full, so a reworded message needs a change here too.
    const struct {
        QStringList arguments;
        QString error;
    } cases[] = {
        {{QStringLiteral("--bogus")}, QStringLiteral("unknown option --bogus")},
        {{QStringLiteral("--bogus"), QStringLiteral("x")}, QStringLiteral("unknown option --bogus")},
        {{QStringLiteral("--data"), QStringLiteral("/d"), QStringLiteral("--bogus")}, QStringLiteral("unknown option --bogus")},
        {{QStringLiteral("--name")}, QStringLiteral("--name needs a value")},
        {{QStringLiteral("--data")}, QStringLiteral("--data needs a value")},
    };
    for (const auto& c : cases) {
        const auto parsed = parseAppOptions(QStringList{QStringLiteral("tavrin-vask")} + c.arguments, QStringLiteral("/s"));
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.error, c.error) << c.arguments.join(u' ').toStdString();
    }
}

// A wrong argument is named in the error, printable and cut when long.
TEST(AppOptions, TheErrorShowsALongArgumentCut) {
    // The fixed part has 19 characters, so the whole is 9019, the length the error is expected to
    // state along with the cut text.
    const QString longUrl = QStringLiteral("tavrin-vask://open?") + QString(9000, u'a');
    const auto parsed = parseAppOptions({QStringLiteral("tavrin-vask"), longUrl}, QStringLiteral("/standard"));
    ASSERT_FALSE(parsed.options);
    EXPECT_LT(parsed.error.size(), 200) << parsed.error.toStdString();
    EXPECT_TRUE(parsed.error.startsWith(QStringLiteral("tavrin-vask://open?aaa"))) << parsed.error.toStdString();
    EXPECT_TRUE(parsed.error.contains(QStringLiteral("9019 characters"))) << parsed.error.toStdString();

    // The option holds a raw escape character, which a terminal would take as the start of a
    // command; the error may not contain it.
    const auto escaped = parseAppOptions({QStringLiteral("tavrin-vask"), QStringLiteral("--\x1b[2J"), QStringLiteral("x")},
                                         QStringLiteral("/standard"));
    ASSERT_FALSE(escaped.options);
    EXPECT_FALSE(escaped.error.contains(QChar(0x1b))) << escaped.error.toStdString();
}

TEST(AppOptions, RejectsWhatItDoesNotKnow) {
    // In order: an option without its value, an unknown option, a foreign scheme, a second URL and
    // an empty value. Only the presence of an error text is checked here, not its wording.
    const QStringList bad[] = {
        {QStringLiteral("tavrin-vask"), QStringLiteral("--data")},
        {QStringLiteral("tavrin-vask"), QStringLiteral("--colour"), QStringLiteral("red")},
        {QStringLiteral("tavrin-vask"), QStringLiteral("https://example.org")},
        {QStringLiteral("tavrin-vask"), QStringLiteral("tavrin-vask://a"), QStringLiteral("tavrin-vask://b")},
        {QStringLiteral("tavrin-vask"), QStringLiteral("--data"), QString()},
    };
    for (const auto& arguments : bad) {
        const auto parsed = parseAppOptions(arguments, QStringLiteral("/standard"));
        EXPECT_FALSE(parsed.options) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(parsed.error.isEmpty());
    }
}

} // namespace
