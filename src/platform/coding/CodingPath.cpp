/*
 * Extends paths by copying them and renders them as text. Both appending() overloads leave the
 * original as it was, so one parent path serves all of its children.
 */
#include "platform/coding/CodingPath.h"

namespace tavrin::coding {

CodingPath CodingPath::appending(QStringView key) const {
    CodingPath path = *this;
    path.components_.emplace_back(key.toString());
    return path;
}

CodingPath CodingPath::appending(qsizetype index) const {
    CodingPath path = *this;
    path.components_.emplace_back(index);
    return path;
}

QString CodingPath::toString() const {
    QString text;
    for (const auto& component : components_) {
        if (const auto* key = std::get_if<QString>(&component)) {
            // Only a key gets a dot, and not at the start: index 0 then key "id" gives "[0].id".
            if (!text.isEmpty()) {
                text += u'.';
            }
            text += *key;
        } else {
            text += u'[' + QString::number(std::get<qsizetype>(component)) + u']';
        }
    }
    return text;
}

} // namespace tavrin::coding
