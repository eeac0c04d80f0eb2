#pragma once

#include "session/LinkSession.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin::e2e {

// What the end-to-end drivers share: a line on standard output, and a phone's session opened on a data
// folder as tavrin-vask opens it.
void say(const QString& line);

// A driver's command line: --data FOLDER [--name NAME] [--code-file FILE] and its own options.
class DriverArguments {
public:
    explicit DriverArguments(QStringList arguments) : arguments_(std::move(arguments)) {}
    std::optional<QString> value(const QString& option) const;
    bool has(const QString& option) const { return arguments_.contains(option); }

private:
    QStringList arguments_;
};

// Runs a driver: opens the phone's session (with the code file's pairing stored first), waits for its
// libraries, then makes the driver's models with `start`, which live until SIGINT or SIGTERM ends the
// program. `configure` sets the driver's own session options. Returns the exit code.
int runPhoneDriver(int argc, char** argv, const QString& program, const QString& usage,
                   const std::function<void(session::SessionOptions&, const DriverArguments&)>& configure,
                   const std::function<std::shared_ptr<void>(session::LinkSession&, const DriverArguments&)>& start);

} // namespace tavrin::e2e
