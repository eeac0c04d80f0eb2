#include "platform/runtime/Log.h"

#include <QString>
#include <gtest/gtest.h>

namespace tavrin {
namespace {

struct Captured {
    QString category;
    QString message;
};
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
    log.info("Starting transport, role: {}, pairing loaded: {}, key: {}, port {}", "phone", true,
             Private(secret), std::optional<int>());
    qInstallMessageHandler(previous);
    capture = nullptr;

    EXPECT_EQ(captured.category, QStringLiteral("local.tavrin-vask.ShareTransport"));
    EXPECT_EQ(
        captured.message,
        QStringLiteral("Starting transport, role: phone, pairing loaded: true, key: <private>, port nil"));
    EXPECT_FALSE(captured.message.contains(secret));
}

TEST(LogFormat, PlaceholdersWithoutArgumentsStay) {
    const std::string args[] = {"1"};
    EXPECT_EQ(logformat::substitute("a {} b {} c", args, 1), "a 1 b {} c");
    EXPECT_EQ(logformat::text(0.5), "0.5");
    EXPECT_EQ(logformat::text(-3), "-3");
}

} // namespace
} // namespace tavrin
