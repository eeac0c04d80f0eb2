#pragma once

#include "platform/runtime/Cancellation.h"

#include <QString>
#include <functional>

namespace tavrin::link {

// Moves a finished file into a folder under its name, or the first free name of the series
// "name.ext", "name (2).ext", "name (3).ext", ..., never replacing a file that is there, and syncs the
// folder, so the name survives a power cut. It waits on the disk: call it off the main thread.
class TavrinFilePublication {
public:
    // The longest file name the file system takes, in UTF-8 bytes.
    static constexpr qsizetype kMaxNameBytes = 255;

    // Runs before the move to each free destination; throwing ends the publication.
    using BeforeMove = std::function<void(const QString& destination)>;

    // The `number`-th name of the series (1 is the name itself). A name too long for the file system
    // loses characters at the end of its base, never the number or the extension, so the series never
    // repeats a name.
    static QString candidateName(const QString& name, qint64 number);

    // Returns the file's new path. `name` must be one visible component: not empty, no "/" or NUL, not
    // starting with "." (else EINVAL), and not one whose first character alone is too long (ENAMETOOLONG).
    // With a before-move step, names already taken are skipped without calling it, and a cancelled `token`
    // after the step ends the call with CancellationError. Names taken at the last moment are found by the
    // exclusive move either way. Throws std::system_error (EXDEV across file systems) or what the step
    // throws; on any failure the source stays where it was.
    static QString publish(const QString& source, const QString& name, const QString& folder,
                           const BeforeMove& beforeMove = {}, const CancellationToken& token = {});

    // Renames atomically, failing with EEXIST instead of replacing an existing destination. On a file
    // system without exclusive renames it moves by link instead.
    static void move(const QString& source, const QString& destination);
    // The same exclusive move as a new hard link at the destination and the removal of the source.
    static void moveByLink(const QString& source, const QString& destination);
};

} // namespace tavrin::link
