#pragma once

#include <QString>
#include <functional>

namespace tavrin::files {

// Moves a finished file into a folder under its name, or the first free name of the series
// "name.ext", "name (2).ext", "name (3).ext", ..., never replacing a file that is there.
class TavrinFilePublication {
public:
    // Called with each destination before the move to it is tried; throwing stops the publication.
    using BeforeMove = std::function<void(const QString& destination)>;

    // Returns the file's new path. `name` must be one safe component (see safeFileName), else EINVAL.
    // With a before-move step, names already taken are skipped without calling it; names taken in the
    // meantime are found by the exclusive move either way. Throws FileFailure (EXDEV across file
    // systems) or what the step throws; the source stays where it was on any failure.
    static QString publish(const QString& source, const QString& name, const QString& folder,
                           const BeforeMove& beforeMove = {});

    // Renames atomically, failing with EEXIST instead of replacing an existing destination.
    static void move(const QString& source, const QString& destination);
};

} // namespace tavrin::files
