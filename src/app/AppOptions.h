#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace tavrin::app {

// tavrin-vask's command line.
struct AppOptions {
    QString dataFolder;
    std::optional<QString> deviceName;
    // A file holding the pairing code, or "-" for standard input. Never printed.
    std::optional<QString> codeSource;
    // A tavrin-vask:// URL to open (from the desktop's URL handler).
    std::optional<QUrl> url;
    // The pixel-transfer demonstration covers the window from the first frame and plays its gesture.
    bool pixelTransferDemo = false;
    // What followed --pixel-transfer-demo when it was neither an option nor a URL: the demonstration's
    // simulated duration in seconds, which it takes only when it lies within 0.5...24.
    std::optional<QString> pixelTransferDemoArgument;
};

struct ParsedAppOptions {
    std::optional<AppOptions> options;
    QString error; // when options is empty
};

// Whether `arguments` (the program's, its name first) ask for the usage: --help or -h anywhere.
bool asksForHelp(const QStringList& arguments);

ParsedAppOptions parseAppOptions(const QStringList& arguments, const QString& standardDataFolder);

// The options given that a start cannot hand to an application already running on the same data
// folder, in the order of the usage: only the URL and the request for the window are handed over.
QStringList optionsNotHandedOver(const AppOptions& options);

// The program's command line as text, the program's name first, decoded as Qt decodes it.
QStringList commandLineArguments(int argc, const char* const* argv);

QString appUsage();

} // namespace tavrin::app
