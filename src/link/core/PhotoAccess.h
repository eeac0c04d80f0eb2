#pragma once

namespace tavrin::link {

// Whether the user lets the application read and write the photo library. The link runs with full
// powers only with interactive access (authorized or limited); without it, it takes files only from its
// already trusted pairing.
class PhotoAccess {
public:
    virtual ~PhotoAccess() = default;
    virtual bool hasInteractiveAccess() const = 0;
};

} // namespace tavrin::link
