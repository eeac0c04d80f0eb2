// tavrin-shot: renders a screen of the application in a named state to a PNG, so that every screen can
// be looked at without a phone.

#include "RootShots.h"
#include "ToolArguments.h"
#include "app/AppOptions.h"
#include "app/ScreenPlugins.h"
#include "platform/dbus/SessionBusAddress.h"
#include "preview/VideoPlayer.h"
#include "ui/GrayscaleText.h"
#include "ui/services/SymbolImageProvider.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QTextStream>

// The share tool's sheet is no screen of the application's.
Q_IMPORT_QML_PLUGIN(tavrin_sharePlugin)

using namespace tavrin;

namespace {

// Exit code when there is no display to render on, so scripts can skip rather than fail.
constexpr int kNoDisplay = 77;

QString usage() {
    QString text = QStringLiteral(
        "usage: tavrin-shot SCREEN STATE [--scale S] [--out DIR]\n"
        "       tavrin-shot --list\n"
        "Renders SCREEN in STATE through OpenGL (on a display; Xvfb will do) at scale S (default 3) and\n"
        "saves DIR/SCREEN-STATE@Sx.png (default DIR: the build's shots folder). Screens and states:\n");
    for (const auto& shot : shot::namedShots()) {
        text += QStringLiteral("  %1 %2\n").arg(shot.screen, shot.state);
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    // Without a display the tool still starts, to say so.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    }
    preview::useFfmpegMediaBackend();
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The command line is read before the application object exists, which takes the scale from it;
    // the usage and the list need no display at all.
    const QStringList arguments = app::commandLineArguments(argc, argv);
    if (tools::asksForHelp(arguments)) {
        out << usage();
        return 0;
    }
    if (arguments.size() == 2 && arguments[1] == QLatin1String("--list")) {
        for (const auto& shot : shot::namedShots()) {
            out << shot.screen << ' ' << shot.state << '\n';
        }
        return 0;
    }
    if (arguments.size() < 3) {
        return tools::wrongUse(err, QStringLiteral("tavrin-shot"), QStringLiteral("a screen and a state are needed"), usage());
    }
    double scale = 3;
    QString folder = QStringLiteral(TAVRIN_SHOT_FOLDER);
    for (qsizetype i = 3; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size()) {
            return tools::wrongUse(err, QStringLiteral("tavrin-shot"), QStringLiteral("%1 needs a value").arg(arguments[i]), usage());
        }
        if (arguments[i] == QLatin1String("--scale")) {
            bool ok = false;
            scale = arguments[i + 1].toDouble(&ok);
            if (!ok || scale <= 0 || scale > 8) {
                return tools::wrongUse(err, QStringLiteral("tavrin-shot"), QStringLiteral("--scale is a number above 0, at most 8"), usage());
            }
        } else if (arguments[i] == QLatin1String("--out")) {
            folder = arguments[i + 1];
        } else {
            return tools::wrongUse(err, QStringLiteral("tavrin-shot"), QStringLiteral("unknown option %1").arg(arguments[i]), usage());
        }
    }
    const auto& shots = shot::namedShots();
    const auto found = std::find_if(shots.begin(), shots.end(), [&](const shot::NamedShot& shot) {
        return shot.screen == arguments[1] && shot.state == arguments[2];
    });
    if (found == shots.end()) {
        return tools::wrongUse(err, QStringLiteral("tavrin-shot"),
                               QStringLiteral("no screen %1 in state %2").arg(arguments[1], arguments[2]), usage());
    }

    // The window stands on a display of that scale, so everything is drawn at it (pictures, painted
    // symbols and text), as a phone of that scale draws it, rather than drawn at one and enlarged.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    ui::ScreenShooter::useOpenGL();
    dbus::leaveAMissingSessionBusMissing();
    QGuiApplication app(argc, argv);
    ui::useGrayscaleText();
    if (!ui::ScreenShooter::canRender()) {
        err << "tavrin-shot: no display to render on; run it on one, or under xvfb-run\n";
        return kNoDisplay;
    }

    shot::ShotModels models;
    models.environment.setDisplayScale(scale);
    found->prepare(models);
    QQmlEngine engine;
    engine.addImageProvider(QStringLiteral("symbol"), new ui::SymbolImageProvider); // the engine owns it
    ui::ScreenShooter shooter(engine);
    const auto result = shooter.render(shot::requestFor(*found, models, scale));
    if (result.image.isNull()) {
        err << "tavrin-shot: " << result.error << '\n';
        return 1;
    }
    const QString name = QStringLiteral("%1-%2@%3x").arg(found->screen, found->state).arg(scale);
    const QString path = ui::ScreenShooter::save(result.image, folder, name);
    if (path.isEmpty()) {
        err << "tavrin-shot: cannot write " << name << ".png in " << folder << '\n';
        return 1;
    }
    out << path << '\n';
    return 0;
}
