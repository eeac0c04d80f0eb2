#pragma once

// A large photo library made quickly for the benchmarks that open one.

#include "Median.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace tavrin::bench {

// One photo-like picture: a soft gradient in the kind's hue with shapes over it, so that it compresses
// and decodes as photos do rather than as a flat fill; a different one for each `kind`.
QImage photoLikePicture(QSize size, int kind);

// The catalog file of the library in `folder`.
QByteArray catalogPath(const QString& folder);
bool exec(sqlite3* database, const char* sql);

// Real pictures as the assets' originals: `kinds` different JPEG photos of `size` pixels, each written
// once beside the library and hard-linked as the original of every `kinds`-th asset, so that 100,000
// photos cost the disk `kinds` files while every asset decodes as a file of its own.
struct Originals {
    QSize size{2048, 1536};
    int kinds = 16;
};

// Rows written straight into a catalog the store made: an asset with one photo resource each. Without
// `originals` the resources have no files (a library whose pictures are all in the cloud, as it were).
bool fill(const QString& folder, int assets, const std::optional<Originals>& originals = std::nullopt);

} // namespace tavrin::bench
