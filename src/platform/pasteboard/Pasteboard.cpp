#include "Pasteboard.h"

namespace tavrin::pasteboard {

QByteArray bytesOf(const Value& value) {
    if (const auto* bytes = std::get_if<QByteArray>(&value)) {
        return *bytes;
    }
    if (const auto* text = std::get_if<QString>(&value)) {
        return text->toUtf8();
    }
    return std::get<QUrl>(value).toEncoded();
}

} // namespace tavrin::pasteboard
