/*
 * Renders an id through Qt's brace-free form and upper-cases the hex digits.
 */
#include "platform/coding/UuidText.h"

namespace tavrin::coding {

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace tavrin::coding
