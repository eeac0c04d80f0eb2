#pragma once

#include "link/presence/TavrinFilePreview.h"
#include "platform/coding/ObjectReader.h"

namespace tavrin::link {

// A card pose as the preview and clipboard messages carry it: {"y", "fraction", "width", "aspect",
// "angle"}.
coding::Object encodePose(const TavrinFilePreview::Pose& pose);
coding::Result<TavrinFilePreview::Pose> decodePose(const coding::Value& value, const coding::CodingPath& path);

} // namespace tavrin::link
