/*
 * Holds the tool's command table and the functions behind it. A command is looked up by name and
 * run as a coroutine that awaits the library, writes its results to the context's output and
 * returns an exit code: 0 for success, 1 when the library could not do what was asked, 2 for an
 * argument that is no id. The ids that `entryLine` prints for `list` are what `stage` and `trash`
 * take back through `parseId`.
 */
#include "FilesCommands.h"

#include "ThumbCommand.h"
#include "files/FileName.h"
#include "platform/runtime/Clock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace tavrin::filestool {
namespace {

using files::TavrinFileEntry;

// The stored seconds count from 2001, so the offset moves them to the Unix epoch before they are
// rounded to whole milliseconds. The text is in UTC and leaves the milliseconds out; a missing
// date shows as a dash.
QString dateText(const std::optional<files::FileDate>& date) {
    if (!date) {
        return QStringLiteral("-");
    }
    const auto unixMilliseconds =
        static_cast<qint64>(std::llround((date->secondsSince2001 + Clock::kReferenceDateUnixOffset) * 1000));
    return QDateTime::fromMSecsSinceEpoch(unixMilliseconds, Qt::UTC).toString(Qt::ISODate);
}

// Returns a copy, not a pointer, because `trash` passes a temporary list that is gone once its
// statement ends.
std::optional<TavrinFileEntry> findEntry(const std::vector<TavrinFileEntry>& entries,
                                         const TavrinFileEntry::ID& id) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&id](const TavrinFileEntry& entry) { return entry.id == id; });
    if (found == entries.end()) {
        return std::nullopt;
    }
    return *found;
}

// The id an argument names, or nothing after saying why.
std::optional<TavrinFileEntry::ID> idArgument(CommandContext& context, const QString& argument) {
    auto id = parseId(argument, context.documents);
    if (!id) {
        context.out << "not an entry id: " << argument << '\n';
    }
    return id;
}

Task<int> list(CommandContext& context, QStringList) {
    const auto entries = co_await context.library.files();
    for (const TavrinFileEntry& entry : entries) {
        context.out << entryLine(entry) << '\n';
    }
    co_return 0;
}

// The arguments are taken by value, so they live in the coroutine and survive its suspension. A
// relative path is resolved against the current folder before it becomes a URL.
Task<int> registerPath(CommandContext& context, QStringList arguments) {
    const QString path = QFileInfo(arguments.front()).absoluteFilePath();
    const auto entry = co_await context.library.registerFile(QUrl::fromLocalFile(path));
    context.out << entryLine(entry) << '\n';
    co_return 0;
}

Task<int> stage(CommandContext& context, QStringList arguments) {
    const auto id = idArgument(context, arguments.front());
    if (!id) {
        co_return 2;
    }
    const auto source = co_await context.library.prepareTransfer(*id);
    // A source with a cleanup is reported as staged, with its size; one without is reported as
    // sent from the path it has.
    if (source->cleanup()) {
        context.out << "staged\t" << source->path() << "\t" << QFileInfo(source->path()).size()
                    << " bytes\t(removed again when released)\n";
    } else {
        context.out << "sent as is\t" << source->path() << '\n';
    }
    co_return 0;
}

Task<int> trash(CommandContext& context, QStringList arguments) {
    const auto id = idArgument(context, arguments.front());
    if (!id) {
        co_return 2;
    }
    // The trash checks the file against what was listed, so list it first.
    const auto entry = findEntry(co_await context.library.files(), *id);
    if (!entry) {
        context.out << "no such entry: " << arguments.front() << '\n';
        co_return 1;
    }
    std::vector<TavrinFileEntry> burnt{*entry};
    const auto result = co_await context.library.trash(std::move(burnt));
    // Removal and errors are reported independently, so both can appear for one entry. The exit
    // code follows the errors alone.
    if (result.removed.contains(*id)) {
        context.out << "trashed\t" << entry->name << '\n';
    }
    for (const QString& error : result.errors) {
        context.out << error << '\n';
    }
    co_return result.errors.isEmpty() ? 0 : 1;
}

// The number is how many words follow the command: `thumb` has 4, as `--scale` and its value count
// separately. `register`, `stage` and `trash` read their first argument unchecked, so it must be
// known to be there before they run.
const Command kCommands[] = {
    Command{"list", "", "lists the library in display order, one entry a line", 0, &list},
    Command{"register", "PATH", "adds a file from outside (or a document) to the library", 1, &registerPath},
    Command{"stage", "ID", "prepares an entry for sending, as a transfer would", 1, &stage},
    Command{"trash", "ID", "moves an entry's file to the trash", 1, &trash},
    Command{"thumb", "--scale S ID OUT.png", "writes an entry's thumbnail at display scale S", 4, &thumb},
};

} // namespace

std::span<const Command> commands() {
    return kCommands;
}

// Matches the whole name, case included. The pointer leads into the static table, so it stays
// valid and is not the caller's to free; an unknown name gives null.
const Command* findCommand(const QString& name) {
    for (const Command& command : kCommands) {
        if (name == QLatin1String(command.name)) {
            return &command;
        }
    }
    return nullptr;
}

QString usage() {
    QString text =
        QStringLiteral("usage: tavrin-files [--data DIR] COMMAND [ARGUMENT...]\n"
                       "Works on the file library of the container at DIR (default: the standard one).\n");
    const auto call = [](const Command& command) {
        return QStringLiteral("%1 %2").arg(QLatin1String(command.name), QLatin1String(command.arguments));
    };
    // A first pass finds the longest call so that the second can line up the summaries: `thumb
    // --scale S ID OUT.png` sets the width at 26.
    qsizetype width = 0;
    for (const Command& command : kCommands) {
        width = std::max(width, call(command).size());
    }
    for (const Command& command : kCommands) {
        text += QStringLiteral("  %1  %2\n").arg(call(command).leftJustified(width), QLatin1String(command.summary));
    }
    text += QStringLiteral("IDs are printed by list: document:NAME or reference:UUID.\n");
    return text;
}

// Six fields in a fixed order, separated by tabs. An unknown size or date becomes a dash, so the
// later columns keep their places.
QString entryLine(const TavrinFileEntry& entry) {
    const QString size = entry.size ? QStringLiteral("%1 bytes").arg(*entry.size) : QStringLiteral("-");
    return QStringList{entry.id.toString(),
                       entry.name,
                       size,
                       entry.type.identifier(),
                       dateText(entry.modificationDate),
                       entry.isAvailable ? QStringLiteral("available") : QStringLiteral("unavailable")}
        .join(u'\t');
}

std::optional<TavrinFileEntry::ID> parseId(const QString& text, const QString& documents) {
    const QString documentPrefix = QStringLiteral("document:");
    const QString referencePrefix = QStringLiteral("reference:");
    if (text.startsWith(documentPrefix)) {
        const QString name = text.mid(documentPrefix.size());
        // A name that `safeFileName` would change is refused rather than corrected, so the id
        // refers to exactly what was typed.
        if (name.isEmpty() || name != files::safeFileName(name)) {
            return std::nullopt;
        }
        return TavrinFileEntry::ID::document(documents + u'/' + name);
    }
    if (text.startsWith(referencePrefix)) {
        const QString uuid = text.mid(referencePrefix.size());
        const QUuid id = QUuid::fromString(uuid);
        // QUuid also reads the form in braces, 38 characters long; the length check admits only
        // the plain 36. Text that is no UUID comes back as null.
        if (uuid.size() != 36 || id.isNull()) {
            return std::nullopt;
        }
        return TavrinFileEntry::ID::reference(id);
    }
    return std::nullopt;
}

} // namespace tavrin::filestool
