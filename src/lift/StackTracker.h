#pragma once

#include "Lift.h"
#include "LiftLink.h"
#include "PreviewImages.h"

namespace tavrin::lift {

// Keeps the peer's live preview of a held stack complete: one item per photo, lead first, and a
// picture asked for each photo new to the list. A stack that is listed already costs nothing per move.
class StackTracker {
public:
    explicit StackTracker(PreviewImages& images) : images_(images) {}

    void track(const Lift& lift, const photostore::AssetRef& primary, LiftLink& link);

    // The name a photo is listed under: its original file's, else "Photo".
    static QString itemName(const photostore::Asset& asset);

private:
    PreviewImages& images_;
};

} // namespace tavrin::lift
