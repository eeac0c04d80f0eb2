#pragma once

// A large photo library made quickly for the benchmarks that open one.

#include "Median.h"

#include <QByteArray>
#include <QString>
#include <sqlite3.h>
#include <vector>

namespace tavrin::bench {

// The catalog file of the library in `folder`.
QByteArray catalogPath(const QString& folder);
bool exec(sqlite3* database, const char* sql);
// Rows written straight into a catalog the store made: an asset with one photo resource each.
bool fill(const QString& folder, int assets);

} // namespace tavrin::bench
