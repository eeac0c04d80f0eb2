/*
 * Gives the tools a common way to spot a request for help and to report a wrong use.
 */
#include "ToolArguments.h"

#include <algorithm>

namespace tavrin::tools {

bool asksForHelp(const QStringList& arguments) {
    // Skips the program's name; the minimum keeps an empty list from being stepped past its end.
    return std::any_of(arguments.begin() + std::min<qsizetype>(1, arguments.size()), arguments.end(),
                       [](const QString& argument) {
                           return argument == QLatin1String("--help") || argument == QLatin1String("-h");
                       });
}

int wrongUse(QTextStream& err, const QString& tool, const QString& error, const QString& usage) {
    err << tool << ": " << error << '\n' << usage;
    err.flush();
    return kUsageExitCode;
}

} // namespace tavrin::tools
