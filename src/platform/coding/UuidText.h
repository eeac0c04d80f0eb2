#pragma once

#include <QString>
#include <QUuid>

namespace tavrin::coding {

// The text form our files, records and peers carry for an id: the 36-character hyphenated form with
// upper-case hex digits, no braces ("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"). The null id is all zeros.
QString uuidText(const QUuid& id);

} // namespace tavrin::coding
