#pragma once

#include "platform/coding/Value.h"

#include <QByteArray>
#include <QStringView>
#include <QUuid>
#include <concepts>
#include <optional>

namespace tavrin::coding {

// Builds one object. Absent optionals are left out (no null is written). Doubles are not checked here:
// toJson refuses a document holding a number that is not finite.
//
//     Object header = ObjectWriter().put(u"name", name).put(u"size", size).put(u"itemID", itemID).take();
class ObjectWriter {
public:
    // bool, integers, double, QString, Object, Array or any Value.
    ObjectWriter& put(QStringView key, Value value);
    // As base64. A template, so that a string literal matches nothing instead of becoming bytes.
    template <std::same_as<QByteArray> T> ObjectWriter& put(QStringView key, const T& data) {
        return putData(key, data);
    }
    // As the upper-case 36-character string.
    ObjectWriter& put(QStringView key, const QUuid& uuid);
    template <class T> ObjectWriter& put(QStringView key, const std::optional<T>& value) {
        if (value) {
            put(key, *value);
        }
        return *this;
    }

    Object take() { return std::move(object_); }

private:
    ObjectWriter& putData(QStringView key, const QByteArray& data);

    Object object_;
};

} // namespace tavrin::coding
