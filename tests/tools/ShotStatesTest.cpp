#include "support/TestFolder.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <cctype>
#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct NamedState {
    QString screen;
    QString state;
};

// The states tavrin-shot names today, read from its --list when the tests are listed, so a state
// added anywhere is walked without touching this file.
std::vector<NamedState> listedStates() {
    std::vector<NamedState> states;
    FILE* list = ::popen(TAVRIN_SHOT_PROGRAM " --list", "r");
    if (list == nullptr) {
        return states;
    }
    char line[512];
    while (std::fgets(line, sizeof line, list) != nullptr) {
        const QStringList words = QString::fromUtf8(line).trimmed().split(QLatin1Char(' '));
        if (words.size() == 2) {
            states.push_back({words[0], words[1]});
        }
    }
    ::pclose(list);
    return states;
}

// What a QML engine prints when a binding or a script of a screen fails, and what the tool says
// when a state could not be set up.
bool isComplaint(const QString& line) {
    static const QRegularExpression qml(QStringLiteral(R"(\.qml:\d+(:\d+)?: |^QML |qt\.qml|Binding loop)"));
    return qml.match(line).hasMatch() || line.startsWith(QLatin1String("tavrin-shot: "));
}

struct Rendering {
    bool noDisplay = false;
    QString problem; // empty when the tool drew the state cleanly
};

Rendering render(const NamedState& named, int scale) {
    tavrin::test::TestFolder folder;
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Mesa unloads its driver before the leak check, which then cannot tell its leaks from ours.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:abort_on_error=1"));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(TAVRIN_SHOT_PROGRAM), {named.screen, named.state, QStringLiteral("--scale"),
                                                      QString::number(scale), QStringLiteral("--out"), folder.path()});
    if (!tool.waitForFinished(120'000)) {
        tool.kill();
        tool.waitForFinished();
        return {false, QStringLiteral("did not finish within two minutes")};
    }
    const QString errors = QString::fromUtf8(tool.readAllStandardError());
    if (tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 77) {
        return {true, {}};
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        return {false, QStringLiteral("ended with %1 %2:\n%3")
                           .arg(tool.exitStatus() == QProcess::CrashExit ? QStringLiteral("a crash") : QStringLiteral("code"))
                           .arg(tool.exitCode())
                           .arg(errors)};
    }
    QStringList complaints;
    for (const QString& line : errors.split(QLatin1Char('\n'))) {
        if (isComplaint(line)) {
            complaints.append(line);
        }
    }
    if (!complaints.isEmpty()) {
        return {false, complaints.join(QLatin1Char('\n'))};
    }
    if (QImage(folder.file(QStringLiteral("%1-%2@%3x.png").arg(named.screen, named.state).arg(scale))).isNull()) {
        return {false, QStringLiteral("wrote no picture")};
    }
    return {};
}

void PrintTo(const NamedState& named, std::ostream* out) {
    *out << named.screen.toStdString() << ' ' << named.state.toStdString();
}

class ShotStates : public ::testing::TestWithParam<NamedState> {};

// Every state renders at 1x and at 3x without a crash and without a complaint of the QML engine or of
// the tool. What each state draws is probed by the tests of its screen.
TEST_P(ShotStates, RendersCleanly) {
    for (const int scale : {1, 3}) {
        const Rendering rendering = render(GetParam(), scale);
        if (rendering.noDisplay) {
            GTEST_SKIP() << "no display";
        }
        EXPECT_TRUE(rendering.problem.isEmpty()) << "at " << scale << "x: " << rendering.problem.toStdString();
    }
}

// "pairing-cube rest-dark" as pairing_cube_rest_dark.
std::string testName(const ::testing::TestParamInfo<NamedState>& state) {
    std::string name = (state.param.screen + QLatin1Char('_') + state.param.state).toStdString();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Listed, ShotStates, ::testing::ValuesIn(listedStates()), testName);

} // namespace
