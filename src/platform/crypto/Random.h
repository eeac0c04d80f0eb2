#pragma once

#include <QByteArray>
#include <optional>

namespace tavrin::crypto {

// `count` bytes from the system's secure generator. No value for a negative count or when the generator
// cannot deliver.
std::optional<QByteArray> randomBytes(qsizetype count);

} // namespace tavrin::crypto
