#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace tavrin::tools {

// Every tool answers --help (or -h) with its usage on standard output and exit code 0, and a wrong use
// with the reason and the usage on standard error and exit code 2.
inline constexpr int kUsageExitCode = 2;

// True when `arguments` (the program's, its name first) ask for help anywhere.
bool asksForHelp(const QStringList& arguments);

// Writes "TOOL: ERROR" and the usage to `err`; returns kUsageExitCode.
int wrongUse(QTextStream& err, const QString& tool, const QString& error, const QString& usage);

} // namespace tavrin::tools
