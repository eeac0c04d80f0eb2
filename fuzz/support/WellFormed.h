#pragma once

#include <QString>

namespace tavrin::fuzz {

// Text that is well-formed UTF-16: every high surrogate followed by a low one.
inline bool isWellFormed(const QString& text) {
    return QString::fromUtf8(text.toUtf8()) == text;
}

} // namespace tavrin::fuzz
