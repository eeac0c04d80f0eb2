/*
 * Compares file names and sorts file lists by date, with names deciding between equal dates. A
 * rebuild asks the locale's collator first and the plain comparison second, while arrivals use the
 * plain one alone. Both sorts are stable, so entries that tie on everything keep the order they
 * came in.
 */
#include "EntryOrdering.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace tavrin::files {

namespace {

// Qt's collator compares code units in the C locale, without numeric mode; the neutral English
// collation is what a user of an unconfigured system expects.
QLocale collationLocale() {
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

} // namespace

LocalizedNameOrder::LocalizedNameOrder() : collator_(collationLocale()) {
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

int comparePlainly(const QString& a, const QString& b) {
    // Composing first makes "é" equal to "e" with a combining accent. Whole code points keep
    // characters above U+FFFF last; as UTF-16 surrogates they would sort before U+E000.
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    const auto [l, r] = std::mismatch(left.begin(), left.end(), right.begin(), right.end());
    // A name that is the start of the other sorts first: "file" against "file1" gives -1.
    if (l == left.end()) {
        return r == right.end() ? 0 : -1;
    }
    if (r == right.end()) {
        return 1;
    }
    return *l < *r ? -1 : 1;
}

void sortForRebuild(std::vector<TavrinFileEntry>& entries) {
    const LocalizedNameOrder names;
    std::stable_sort(entries.begin(), entries.end(),
                     [&names](const TavrinFileEntry& a, const TavrinFileEntry& b) {
                         if (a.date != b.date) {
                             return a.date < b.date;
                         }
                         if (const int localized = names.compare(a.name, b.name); localized != 0) {
                             return localized < 0;
                         }
                         // "File2" and "file2" tie in the collator, which ignores case; here
                         // "File2" goes first, as F (70) is below f (102).
                         return comparePlainly(a.name, b.name) < 0;
                     });
}

void sortArrivals(std::vector<ArrivingEntry>& arrivals) {
    std::stable_sort(arrivals.begin(), arrivals.end(), [](const ArrivingEntry& a, const ArrivingEntry& b) {
        if (a.placement != b.placement) {
            return a.placement < b.placement;
        }
        return comparePlainly(a.entry.name, b.entry.name) < 0;
    });
}

} // namespace tavrin::files
