/*
 * Sends one message through Logger and reads what reaches Qt's message handler, then calls the
 * logformat functions directly. Between them they cover how values become text, how private values
 * are replaced, how control characters are escaped and how placeholders are filled. The handler is
 * global to the process, so the Logger test installs its own and puts the former one back.
 */
#include "platform/runtime/Log.h"

#include <QString>
#include <gtest/gtest.h>

namespace tavrin {
namespace {

struct Captured {
    QString category;
    QString message;
};
// Qt takes a plain function pointer as handler, which cannot carry state, so the destination is
// kept here. While it is null, messages are dropped.
Captured* capture = nullptr;

void captureHandler(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (capture != nullptr) {
        capture->category = QString::fromUtf8(context.category);
        capture->message = message;
    }
}

TEST(Logger, FormatsValuesAndRedactsPrivateOnes) {
    Captured captured;
    capture = &captured;
    const auto previous = qInstallMessageHandler(captureHandler);
    const Logger log("local.tavrin-vask", "ShareTransport");
    const QString secret = QStringLiteral("0123456789abcdef");
    // Covers a C string, a bool, a private value and an empty optional, which is written as nil.
    log.info("Starting transport, role: {}, pairing loaded: {}, key: {}, port {}", "phone", true,
             Private(secret), std::optional<int>());
    // Restored before the pointer is cleared and before the checks, as captured lives only as long
    // as this test.
    qInstallMessageHandler(previous);
    capture = nullptr;

    EXPECT_EQ(captured.category, QStringLiteral("local.tavrin-vask.ShareTransport"));
    EXPECT_EQ(
        captured.message,
        QStringLiteral("Starting transport, role: phone, pairing loaded: true, key: <private>, port nil"));
    EXPECT_FALSE(captured.message.contains(secret));
}

// Peers choose much of what is logged (service names, record values, file names): nothing they send
// may steer the terminal that shows the log or start a line of its own.
TEST(LogFormat, TextsAreWrittenWithTheirControlCharactersEscaped) {
    const std::string hostile = "\x1b]0;title\x07\x1b[2J";
    const std::string escaped = "\\x1b]0;title\\x07\\x1b[2J";
    EXPECT_EQ(logformat::text(QString::fromStdString(hostile)), escaped);
    EXPECT_EQ(logformat::text(hostile), escaped);
    EXPECT_EQ(logformat::text(hostile.c_str()), escaped);
    EXPECT_EQ(logformat::text(QByteArray::fromStdString(hostile)), escaped);
    // Newline and carriage return get their short escapes, while other controls, such as ESC
    // above, become \x and two hex digits.
    EXPECT_EQ(logformat::text(std::string_view("two\nlines")), "two\\nlines");
    EXPECT_EQ(logformat::text('\r'), "\\r");
    const QString plain = QStringLiteral("Caf\u00E9 \U0001F600");
    EXPECT_EQ(logformat::text(plain), plain.toStdString());
}

TEST(LogFormat, PlaceholdersWithoutArgumentsStay) {
    const std::string args[] = {"1"};
    // With one argument the first placeholder becomes 1 and the second stays as literal braces.
    EXPECT_EQ(logformat::substitute("a {} b {} c", args, 1), "a 1 b {} c");
    EXPECT_EQ(logformat::text(0.5), "0.5");
    EXPECT_EQ(logformat::text(-3), "-3");
}

} // namespace
} // namespace tavrin
