#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// tavrin_add_test promises every test program of a kind (TAVRIN_HARNESS_KIND names it) these variables
// (NAME=VALUE, '|' between them); each must reach the test with its value.
TEST(TAVRIN_HARNESS_KIND, EveryVariableTheHarnessPromisesReachesTheTest) {
    const QStringList promised = QString::fromUtf8(TAVRIN_PROMISED_ENVIRONMENT).split(QLatin1Char('|'));
    ASSERT_GE(promised.size(), 2);
    for (const QString& entry : promised) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        ASSERT_GT(equals, 0) << entry.toStdString();
        const QByteArray name = entry.left(equals).toUtf8();
        EXPECT_EQ(qEnvironmentVariable(name.constData()).toStdString(), entry.mid(equals + 1).toStdString())
            << name.constData();
    }
}

} // namespace
