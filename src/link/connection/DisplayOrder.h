#pragma once

#include "platform/coding/UuidText.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QUuid>
#include <algorithm>
#include <vector>

namespace tavrin::link {

// Sorts devices as choosers list them: by name in the order of file browsers (letter case ignored, runs
// of digits by their value, current locale), equal names by the upper-case text of their ids.
template <class T, class NameOf, class IdOf> void sortForDisplay(std::vector<T>& items, NameOf nameOf, IdOf idOf) {
    // Qt's collator ignores every option under the C locale (plain code point order, "Anna 10" before
    // "anna 2"), which is what a machine without a configured locale runs under; English stands in.
    QLocale locale;
    if (locale.language() == QLocale::C) {
        locale = QLocale(QLocale::English);
    }
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto idText = [&](const T& item) { return coding::uuidText(idOf(item)); };
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
        const int order = collator.compare(nameOf(a), nameOf(b));
        if (order != 0) {
            return order < 0;
        }
        return idText(a) < idText(b);
    });
}

} // namespace tavrin::link
