#pragma once

#include "platform/photostore/PhotoTypes.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tavrin::photos_tool {

// tavrin-photos' command line.
struct PhotosCommand {
    enum class Action { ShowAccess, SetAccess, Add, List, Remove, Trash };

    Action action = Action::List;
    // The application container; the library is its PhotoLibrary folder.
    QString dataFolder;
    photostore::AccessLevel level = photostore::AccessLevel::ReadWrite;
    photostore::AuthorizationStatus status = photostore::AuthorizationStatus::NotDetermined;
    // Files to add, identifiers to remove, or the limited selection.
    QStringList arguments;
};

struct ParsedCommand {
    std::optional<PhotosCommand> command;
    QString error; // when command is empty
};

// `arguments` as the program got them, its name first.
ParsedCommand parsePhotosCommand(const QStringList& arguments, const QString& standardDataFolder);

QString photosUsage();

} // namespace tavrin::photos_tool
