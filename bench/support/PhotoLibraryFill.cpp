/*
 * Fills a photo library's catalog by writing its rows directly with SQLite, and can give the
 * assets real JPEG files. The pictures are drawn and saved first, one for each kind; then each
 * asset gets a row, a resource row and, if wanted, a hard link to one of those pictures. All rows
 * go into one transaction, so a failure on the way leaves the catalog's rows as they were. The
 * catalog must already have its tables.
 */
#include "PhotoLibraryFill.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QUuid>
#include <algorithm>
#include <unistd.h>

namespace tavrin::bench {

QByteArray catalogPath(const QString& folder) {
    return QFile::encodeName(folder + QStringLiteral("/catalog.sqlite"));
}

bool exec(sqlite3* database, const char* sql) {
    return sqlite3_exec(database, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

QImage photoLikePicture(QSize size, int kind) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient ground(0, 0, size.width(), size.height());
    // Each kind turns the hue by 47 degrees: kind 3 runs from 141 to 261. As 47 and 360 share no
    // factor, the starting hue repeats only after 360 kinds.
    ground.setColorAt(0, QColor::fromHsv((kind * 47) % 360, 150, 230));
    ground.setColorAt(1, QColor::fromHsv((kind * 47 + 120) % 360, 200, 90));
    painter.fillRect(image.rect(), ground);
    for (int i = 0; i < 24; ++i) {
        painter.setBrush(QColor::fromHsv((kind * 47 + i * 29) % 360, 120 + (i * 5) % 120, 120 + (i * 11) % 130));
        painter.setPen(Qt::NoPen);
        // The multipliers scatter the ellipses without a random source, so a kind looks the same
        // in every run. For kind 0, ellipse 1 lies at 0.389 of the width and 0.613 of the height.
        const double x = ((i * 389 + kind * 97) % 1000) / 1000.0 * size.width();
        const double y = ((i * 613 + kind * 53) % 1000) / 1000.0 * size.height();
        painter.drawEllipse(QPointF(x, y), size.width() / 14.0 + i * 3, size.height() / 12.0);
    }
    // The painter must let go of the image before it is handed back.
    painter.end();
    return image;
}

namespace {

// The kinds' files, in a folder beside the library (the library removes files of its own folder that
// no resource names).
std::vector<QString> writePictures(const QString& libraryFolder, const Originals& originals) {
    const QString beside = QFileInfo(libraryFolder).dir().filePath(QStringLiteral("fill-pictures"));
    std::vector<QString> paths;
    if (!QDir().mkpath(beside)) {
        return paths;
    }
    // At least one picture is drawn even when `kinds` is 0 or less. An empty list therefore always
    // means failure, and fill() never takes an index modulo zero.
    for (int kind = 0; kind < std::max(1, originals.kinds); ++kind) {
        const QString path = QDir(beside).filePath(QStringLiteral("kind-%1.jpg").arg(kind));
        if (!photoLikePicture(originals.size, kind).save(path, "JPEG", 88)) {
            return {};
        }
        paths.push_back(path);
    }
    return paths;
}

} // namespace

bool fill(const QString& folder, int assets, const std::optional<Originals>& originals) {
    std::vector<QString> pictures;
    if (originals) {
        pictures = writePictures(folder, *originals);
        if (pictures.empty() || !QDir().mkpath(folder + QStringLiteral("/Originals"))) {
            return false;
        }
    }
    sqlite3* database = nullptr;
    // One transaction for all rows spares SQLite a commit, and its wait for the disk, per row.
    if (sqlite3_open(catalogPath(folder).constData(), &database) != SQLITE_OK || !exec(database, "BEGIN")) {
        return false;
    }
    sqlite3_stmt* asset = nullptr;
    sqlite3_stmt* resource = nullptr;
    sqlite3_prepare_v2(database,
                       "INSERT INTO assets(sequence, identifier, media_type, creation_ms, modification_ms, "
                       "added_ms, pixel_width, pixel_height, source_type, can_delete, created_by_app) "
                       "VALUES(?,?,1,?,?,?,?,?,1,1,0)",
                       -1, &asset, nullptr);
    sqlite3_prepare_v2(database,
                       "INSERT INTO resources(asset, position, type, original_filename, type_identifier, "
                       "size, storage_key) VALUES(?,0,1,?,?,?,?)",
                       -1, &resource, nullptr);
    // A statement is null when it could not be prepared. That is the case without the tables,
    // since sqlite3_open makes an empty database where no file exists.
    bool ok = asset != nullptr && resource != nullptr;
    const qint64 start = 1500000000000;
    for (int index = 1; ok && index <= assets; ++index) {
        const QByteArray identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8();
        const QByteArray key = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
        const QString extension = originals ? QStringLiteral("JPG") : QStringLiteral("HEIC");
        const QByteArray name = QStringLiteral("IMG_%1.%2").arg(index, 5, 10, QLatin1Char('0')).arg(extension).toUtf8();
        // Assets lie one minute apart, in the order of their index.
        const qint64 when = start + qint64(index) * 60000;
        const QSize pixels = originals ? originals->size : QSize(4032, 3024);
        qint64 size = 2400000;
        if (originals) {
            // Kinds are dealt out in turn: with 16 pictures, asset 1 gets picture 1 and asset 16
            // gets picture 0.
            const QString& kind = pictures[std::size_t(index) % pictures.size()];
            const QString original = folder + QStringLiteral("/Originals/") + QString::fromUtf8(key);
            // A hard link needs both paths on one file system. It fails if the target exists,
            // which the fresh UUID in the name avoids.
            ok = ::link(QFile::encodeName(kind).constData(), QFile::encodeName(original).constData()) == 0;
            size = QFileInfo(kind).size();
        }
        sqlite3_bind_int64(asset, 1, index);
        // SQLite copies the text, because the byte arrays last only for this round; the literal
        // type identifiers below need no copy.
        sqlite3_bind_text(asset, 2, identifier.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(asset, 3, when);
        sqlite3_bind_int64(asset, 4, when);
        sqlite3_bind_int64(asset, 5, when);
        sqlite3_bind_int(asset, 6, pixels.width());
        sqlite3_bind_int(asset, 7, pixels.height());
        // The same index as the asset's sequence, which ties the resource to its asset.
        sqlite3_bind_int64(resource, 1, index);
        sqlite3_bind_text(resource, 2, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(resource, 3, originals ? "public.jpeg" : "public.heic", -1, SQLITE_STATIC);
        sqlite3_bind_int64(resource, 4, size);
        sqlite3_bind_text(resource, 5, key.constData(), -1, SQLITE_TRANSIENT);
        // After a failed link neither row is inserted, and the loop ends at its next check.
        ok = ok && sqlite3_step(asset) == SQLITE_DONE && sqlite3_step(resource) == SQLITE_DONE;
        sqlite3_reset(asset);
        sqlite3_reset(resource);
    }
    // Finalized before the close, as sqlite3_close refuses a connection with open statements.
    // Finalizing a null statement does nothing.
    sqlite3_finalize(asset);
    sqlite3_finalize(resource);
    // The revision rises in the same commit as the rows. After a failure COMMIT is skipped, and
    // closing the connection rolls the transaction back.
    ok = ok && exec(database, "UPDATE meta SET value = value + 1 WHERE key = 'revision'") &&
         exec(database, "COMMIT");
    sqlite3_close(database);
    return ok;
}

} // namespace tavrin::bench
