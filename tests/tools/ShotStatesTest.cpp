#include "support/ShotProbes.h"
#include "support/TestFolder.h"

#include <QDir>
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

Rendering render(const NamedState& named, int scale, const QString& folder);

Rendering render(const NamedState& named, int scale) {
    tavrin::test::TestFolder folder;
    return render(named, scale, folder.path());
}

Rendering render(const NamedState& named, int scale, const QString& folder) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Mesa unloads its driver before the leak check, which then cannot tell its leaks from ours.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:abort_on_error=1"));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(TAVRIN_SHOT_PROGRAM), {named.screen, named.state, QStringLiteral("--scale"),
                                                      QString::number(scale), QStringLiteral("--out"), folder});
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
    if (QImage(QDir(folder).filePath(QStringLiteral("%1-%2@%3x.png").arg(named.screen, named.state).arg(scale))).isNull()) {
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

// The tool's picture of a state at 1x; null without a display.
QImage picture(const QString& screen, const QString& state) {
    tavrin::test::TestFolder folder;
    const Rendering rendering = render({screen, state}, 1, folder.path());
    EXPECT_TRUE(rendering.problem.isEmpty()) << rendering.problem.toStdString();
    return rendering.noDisplay ? QImage() : QImage(folder.file(QStringLiteral("%1-%2@1x.png").arg(screen, state)));
}

// Pixels of the rectangle with some colour in them (not a grey).
int colouredIn(const QImage& image, QRect rect) {
    int coloured = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            coloured += image.pixelColor(x, y).hsvSaturation() > 100 ? 1 : 0;
        }
    }
    return coloured;
}

// The window's states show the tab beneath with the tab's own content: the Photos grid, the Files
// grid with "Choose File", the Clipboard card with "Paste".
TEST(ShotContent, TheWindowsTabsShowTheirContent) {
    const QImage photos = picture(QStringLiteral("workspace"), QStringLiteral("photos"));
    if (photos.isNull()) {
        GTEST_SKIP() << "no display";
    }
    EXPECT_GT(colouredIn(photos, QRect(0, 300, 393, 390)), 50'000) << "the photos' tiles";

    const QImage files = picture(QStringLiteral("workspace"), QStringLiteral("files"));
    const QColor grouped(0xf2, 0xf2, 0xf7);
    EXPECT_GT(tavrin::test::inkIn(files, QRect(120, 710, 155, 36), grouped), 150) << "Choose File";
    EXPECT_GT(colouredIn(files, QRect(0, 150, 393, 520)), 10'000) << "the files' thumbnails";

    const QImage clipboard = picture(QStringLiteral("workspace"), QStringLiteral("clipboard"));
    EXPECT_GT(tavrin::test::inkIn(clipboard, QRect(150, 710, 100, 36), grouped), 100) << "Paste";
    EXPECT_GT(tavrin::test::inkIn(clipboard, QRect(160, 360, 70, 60), Qt::white), 200) << "the text card's symbol";
}

} // namespace
