#pragma once

#include "files/FileDate.h"
#include "files/TavrinFileEntry.h"

#include <QCollator>
#include <QString>
#include <vector>

namespace tavrin::files {

// Compares names as the user reads them: ignoring case, digit runs by value ("file2" before
// "file10"), in the current locale.
class LocalizedNameOrder {
public:
    LocalizedNameOrder();

    // Negative, zero or positive.
    int compare(const QString& a, const QString& b) const { return collator_.compare(a, b); }

private:
    QCollator collator_;
};

// Unicode scalar values after canonical composition: "B" before "a", "file10" before "file2".
int comparePlainly(const QString& a, const QString& b);

// The order rebuilt when the order file is missing: by date, then localized name, then plain name;
// stable otherwise.
void sortForRebuild(std::vector<TavrinFileEntry>& entries);

// A file the saved order does not know yet, with the date it joined the library.
struct ArrivingEntry {
    TavrinFileEntry entry;
    FileDate placement;
};

// Arriving files go to the end of the order by placement date, then plain name; stable otherwise.
void sortArrivals(std::vector<ArrivingEntry>& arrivals);

} // namespace tavrin::files
