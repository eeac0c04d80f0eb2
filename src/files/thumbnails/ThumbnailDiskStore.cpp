/*
 * Keeps encoded pictures as files in one folder and uses their modification times as the record of
 * use. A read decodes the file and stamps it with the present time; a write encodes, saves and
 * then trims. The trim lists the folder afresh each time, so no index has to be kept in step with
 * the disk.
 */
#include "ThumbnailDiskStore.h"

#include "ImageDecoding.h"
#include "platform/images/ImageBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <vector>

namespace tavrin::files {
namespace {

void markUsedNow(const QString& path) {
    // The first entry is the access time, left as it is; the second is the modification time, the
    // one that trim sorts by.
    const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    // A failure only makes the file look older than it is.
    (void)::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

} // namespace

QString ThumbnailDiskStore::directoryIn(const QString& caches) {
    return caches + QStringLiteral("/TavrinFileThumbnails-v1");
}

QString ThumbnailDiskStore::fileOf(const QString& name) const {
    return directory_ + QLatin1Char('/') + name + QStringLiteral(".png");
}

QImage ThumbnailDiskStore::read(const ThumbnailKey& key) {
    const QString path = fileOf(key.diskName());
    DecodedImage decoded = decodeImage(path, key.pixelLimit());
    if (decoded.outcome != DecodedImage::Outcome::Decoded) {
        return {};
    }
    if (!key.acceptsContent(decoded.image)) {
        // Left in place, the refused picture would be decoded and refused again on each later
        // read.
        QFile::remove(path);
        return {};
    }
    markUsedNow(path);
    return std::move(decoded.image);
}

void ThumbnailDiskStore::write(const QImage& image, const QString& name) {
    if (!isDiskName(name)) {
        return;
    }
    const QByteArray png = images::encodedImage(image, "PNG");
    // An empty result means that the encoding failed. A picture larger than the limit could not
    // stay anyway: the trim after it would have to empty the folder.
    if (png.isEmpty() || png.size() > kByteLimit) {
        return;
    }
    if (!QDir().mkpath(directory_)) {
        return;
    }
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves an
    // older picture of that name whole.
    QSaveFile file(fileOf(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        return;
    }
    trim();
}

void ThumbnailDiskStore::trim() {
    const QDir directory(directory_);
    if (!directory.exists()) {
        return;
    }
    struct Item {
        QString path;
        qint64 size;
        qint64 lastUse;
    };
    std::vector<Item> items;
    qint64 total = 0;
    // The listing is not filtered by name, so files other than pictures count towards the total
    // and can be deleted too.
    for (const QFileInfo& info :
         directory.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        const QDateTime modified = info.lastModified();
        // A file without a valid date gets the smallest time there is and so is the first to go.
        items.push_back(
            {info.filePath(), info.size(),
             modified.isValid() ? modified.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min()});
        total += info.size();
    }
    if (total <= kByteLimit) {
        return;
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.lastUse < b.lastUse; });
    for (const Item& item : items) {
        if (total <= kByteLimit) {
            break;
        }
        // Only a deletion that worked lowers the total; after a failure the loop goes on to the
        // next oldest file. With files of 12, 11 and 10 MiB, oldest first, the total of 33 exceeds
        // 32, and removing the first leaves 21.
        if (QFile::remove(item.path)) {
            total -= item.size;
        }
    }
}

bool isDiskName(const QString& name) {
    return name.size() == 64 && std::all_of(name.begin(), name.end(), [](QChar c) {
               return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                      (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
           });
}

} // namespace tavrin::files
