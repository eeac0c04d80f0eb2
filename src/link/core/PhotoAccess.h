#pragma once

#include "platform/settings/Defaults.h"

#include <QString>

namespace tavrin::link {

// Whether the user lets the application read and write the photo library. The link runs with full
// powers only with interactive access (authorized or limited); without it, it takes files only from its
// already trusted pairing.
class PhotoAccess {
public:
    virtual ~PhotoAccess() = default;
    virtual bool hasInteractiveAccess() const = 0;
};

// Access as the user default "photoLibraryAccess" says: "denied", "restricted" and "notDetermined" are
// not interactive; anything else, missing included, counts as authorized. Serves until the photo
// library provides the real status.
class DefaultsPhotoAccess final : public PhotoAccess {
public:
    explicit DefaultsPhotoAccess(const Defaults& defaults) : defaults_(defaults) {}

    bool hasInteractiveAccess() const override {
        const QString value = defaults_.string(QStringLiteral("photoLibraryAccess")).value_or(QString());
        return value != QLatin1String("denied") && value != QLatin1String("restricted") &&
               value != QLatin1String("notDetermined");
    }

private:
    const Defaults& defaults_;
};

} // namespace tavrin::link
