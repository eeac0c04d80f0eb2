#pragma once

#include <QString>
#include <optional>

namespace tavrin::cube {

// The cube artwork's location as a QML Image takes it: a Qt resource path (":/...") as a "qrc:" URL, a
// file path as it is; empty when there is no artwork.
QString artworkSource(const std::optional<QString>& location);

} // namespace tavrin::cube
