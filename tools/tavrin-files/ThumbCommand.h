#pragma once

#include "FilesCommands.h"

namespace tavrin::filestool {

// thumb --scale S ID OUT.png: writes the thumbnail of an entry, through the thumbnail disk cache of
// the container, as the Files tab would show it at display scale S.
Task<int> thumb(CommandContext& context, QStringList arguments);

} // namespace tavrin::filestool
