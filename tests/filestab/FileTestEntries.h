/*
 * Builds file entries and name lists from plain UTF-8 names, so that a test can write the list it
 * sets or expects in one line.
 */
#pragma once

#include "files/TavrinFileEntry.h"

#include <QString>
#include <vector>

namespace tavrin::filestab::filetest {

// A document entry named `name` in a Documents folder of the tests.
inline files::TavrinFileEntry entry(const QString& name, bool available = true) {
    // The id comes from the name alone: "a.txt" becomes /docs/a.txt in each call. An expected
    // entry can therefore be built anew and compared, and two files of one list need different
    // names.
    files::TavrinFileEntry result{files::TavrinFileEntry::ID::document(QStringLiteral("/docs/") + name)};
    result.name = name;
    result.size = 100;
    result.type = files::typeForFileName(name);
    result.isAvailable = available;
    return result;
}

inline files::TavrinFileEntry entry(const char* name, bool available = true) {
    return entry(QString::fromUtf8(name), available);
}

inline std::vector<QString> names(std::initializer_list<const char*> list) {
    std::vector<QString> result;
    for (const char* name : list) {
        result.push_back(QString::fromUtf8(name));
    }
    return result;
}

inline std::vector<files::TavrinFileEntry> entries(std::initializer_list<const char*> names) {
    std::vector<files::TavrinFileEntry> result;
    for (const char* name : names) {
        result.push_back(entry(QString::fromUtf8(name)));
    }
    return result;
}

} // namespace tavrin::filestab::filetest
