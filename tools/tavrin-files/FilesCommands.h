#pragma once

#include "files/TavrinFileEntry.h"
#include "files/TavrinFileLibrary.h"
#include "platform/runtime/Async.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <optional>
#include <span>

namespace tavrin::filestool {

struct CommandContext {
    files::TavrinFileLibrary& library;
    QString documents;
    QTextStream& out;
    QString caches; // the container's caches folder
};

// One subcommand. Adding one is adding a row to commands().
struct Command {
    const char* name;
    const char* arguments; // for the usage text
    const char* summary;
    int argumentCount;
    // Returns the exit code; FileFailure escapes to the caller.
    Task<int> (*run)(CommandContext& context, QStringList arguments);
};

std::span<const Command> commands();
const Command* findCommand(const QString& name);
QString usage();

// "ID<TAB>name<TAB>size<TAB>type<TAB>modified<TAB>available|unavailable"
QString entryLine(const files::TavrinFileEntry& entry);
// "document:NAME" (a file directly in Documents) or "reference:UUID", as entryLine prints them.
std::optional<files::TavrinFileEntry::ID> parseId(const QString& text, const QString& documents);

} // namespace tavrin::filestool
