#pragma once

#include <QLoggingCategory>

namespace tavrin::surface {

// The log of the OpenGL renderers of light: the edge light's and the transfer demo's, which share
// its half-float drawing and report under the same category.
Q_DECLARE_LOGGING_CATEGORY(lcLightRenderer)

} // namespace tavrin::surface
