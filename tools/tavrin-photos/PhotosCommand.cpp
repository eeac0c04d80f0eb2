/*
 * Parses the words of the command line into one command, or into an error text with no command.
 * The optional data folder is taken off first, then the verb, and what remains is checked as that
 * verb's arguments. Nothing is opened or changed here: identifiers are checked for their form
 * alone, and whether a file or an asset exists is found out when the command is carried out.
 */
#include "PhotosCommand.h"

#include <QUuid>

namespace tavrin::photos_tool {

using photostore::AccessLevel;
using photostore::AuthorizationStatus;

QString photosUsage() {
    return QStringLiteral(
        "usage: tavrin-photos [--data DIR] COMMAND\n"
        "Fills and inspects the photo library of a Tavrin Vask container (default: the standard one).\n"
        "  access LEVEL                 show the access of LEVEL: read-write or add-only\n"
        "  access LEVEL STATUS [ID...]  set it: not-determined, restricted, denied, authorized or\n"
        "                               limited (read-write only; the IDs are the selection)\n"
        "  add FILE...                  add copies of photos and videos\n"
        "  list                         list the library, oldest first\n"
        "  rm ID...                     move assets to Recently Deleted\n"
        "  trash                        list Recently Deleted\n");
}

namespace {

// QUuid::fromString also reads the form in braces, which is 38 characters long, so the length of
// 36 admits just the plain hyphenated form. The null UUID is refused too.
bool isIdentifier(const QString& text) {
    return !QUuid::fromString(text).isNull() && text.size() == 36;
}

ParsedCommand failure(const QString& error) {
    return {std::nullopt, error};
}

// Stops at the first bad word and names it. An empty list passes, so "access read-write limited"
// with no identifiers is a valid, empty selection.
ParsedCommand identifiersChecked(const PhotosCommand& command) {
    for (const auto& word : command.arguments) {
        if (!isIdentifier(word)) {
            return failure(QStringLiteral("%1 is not an asset identifier").arg(word));
        }
    }
    return {command, {}};
}

ParsedCommand parseAccess(PhotosCommand command, const QStringList& words) {
    // The empty check has to come first, since words[0] needs at least one word.
    const auto level = words.isEmpty() ? std::nullopt : photostore::accessLevelNamed(words[0].toStdString());
    if (!level) {
        return failure(QStringLiteral("access needs a level: read-write or add-only"));
    }
    command.level = *level;
    if (words.size() == 1) {
        command.action = PhotosCommand::Action::ShowAccess;
        return {command, {}};
    }
    const auto status = photostore::authorizationStatusNamed(words[1].toStdString());
    if (!status) {
        return failure(QStringLiteral("unknown status %1").arg(words[1]));
    }
    if (*status == AuthorizationStatus::Limited && *level != AccessLevel::ReadWrite) {
        return failure(QStringLiteral("only read-write access can be limited"));
    }
    command.action = PhotosCommand::Action::SetAccess;
    command.status = *status;
    command.arguments = words.mid(2);
    // Refused before the identifiers are looked at: "access read-write denied X" fails here
    // whatever X is.
    if (!command.arguments.isEmpty() && *status != AuthorizationStatus::Limited) {
        return failure(QStringLiteral("identifiers go only with limited access"));
    }
    return identifiersChecked(command);
}

} // namespace

ParsedCommand parsePhotosCommand(const QStringList& arguments, const QString& standardDataFolder) {
    PhotosCommand command;
    command.dataFolder = standardDataFolder;
    QStringList words = arguments.mid(1);
    // The option counts only as the first word and with a folder after it. A lone "--data" stays
    // in the list, is taken as the verb and ends as an unknown command.
    if (words.size() >= 2 && words[0] == QLatin1String("--data")) {
        command.dataFolder = words[1];
        words = words.mid(2);
    }
    if (words.isEmpty()) {
        return failure(QStringLiteral("a command is needed"));
    }
    const QString verb = words.takeFirst();
    if (verb == QLatin1String("access")) {
        return parseAccess(command, words);
    }
    if (verb == QLatin1String("list") || verb == QLatin1String("trash")) {
        if (!words.isEmpty()) {
            return failure(QStringLiteral("%1 takes no arguments").arg(verb));
        }
        command.action =
            verb == QLatin1String("list") ? PhotosCommand::Action::List : PhotosCommand::Action::Trash;
        return {command, {}};
    }
    if (verb == QLatin1String("add") || verb == QLatin1String("rm")) {
        const bool adding = verb == QLatin1String("add");
        if (words.isEmpty()) {
            return failure(adding ? QStringLiteral("add needs at least one file")
                                  : QStringLiteral("rm needs at least one identifier"));
        }
        command.action = adding ? PhotosCommand::Action::Add : PhotosCommand::Action::Remove;
        command.arguments = words;
        // File paths pass unchecked, as they are opened and probed only when the command runs;
        // identifiers can be judged by their form now.
        return adding ? ParsedCommand{command, {}} : identifiersChecked(command);
    }
    return failure(QStringLiteral("unknown command %1").arg(verb));
}

} // namespace tavrin::photos_tool
