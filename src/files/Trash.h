#pragma once

#include <QString>

namespace tavrin::files {

// The desktop's trash.
class Trash {
public:
    virtual ~Trash() = default;

    // Moves the file into the trash; throws FileFailure with the system's description.
    virtual void moveToTrash(const QString& path) = 0;
};

// The freedesktop.org trash of the user ($XDG_DATA_HOME/Trash, or the volume's own trash folder).
class FreedesktopTrash final : public Trash {
public:
    void moveToTrash(const QString& path) override;
};

} // namespace tavrin::files
