#include "PhotoLibraryFill.h"

#include <QFile>
#include <QUuid>
#include <algorithm>

namespace tavrin::bench {

QByteArray catalogPath(const QString& folder) {
    return QFile::encodeName(folder + QStringLiteral("/catalog.sqlite"));
}

bool exec(sqlite3* database, const char* sql) {
    return sqlite3_exec(database, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool fill(const QString& folder, int assets) {
    sqlite3* database = nullptr;
    if (sqlite3_open(catalogPath(folder).constData(), &database) != SQLITE_OK || !exec(database, "BEGIN")) {
        return false;
    }
    sqlite3_stmt* asset = nullptr;
    sqlite3_stmt* resource = nullptr;
    sqlite3_prepare_v2(database,
                       "INSERT INTO assets(sequence, identifier, media_type, creation_ms, modification_ms, "
                       "added_ms, pixel_width, pixel_height, source_type, can_delete, created_by_app) "
                       "VALUES(?,?,1,?,?,?,4032,3024,1,1,0)",
                       -1, &asset, nullptr);
    sqlite3_prepare_v2(database,
                       "INSERT INTO resources(asset, position, type, original_filename, type_identifier, "
                       "size, storage_key) VALUES(?,0,1,?,'public.heic',2400000,?)",
                       -1, &resource, nullptr);
    bool ok = asset != nullptr && resource != nullptr;
    const qint64 start = 1500000000000;
    for (int index = 1; ok && index <= assets; ++index) {
        const QByteArray identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8();
        const QByteArray key = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
        const QByteArray name = QStringLiteral("IMG_%1.HEIC").arg(index, 5, 10, QLatin1Char('0')).toUtf8();
        const qint64 when = start + qint64(index) * 60000;
        sqlite3_bind_int64(asset, 1, index);
        sqlite3_bind_text(asset, 2, identifier.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(asset, 3, when);
        sqlite3_bind_int64(asset, 4, when);
        sqlite3_bind_int64(asset, 5, when);
        sqlite3_bind_int64(resource, 1, index);
        sqlite3_bind_text(resource, 2, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(resource, 3, key.constData(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(asset) == SQLITE_DONE && sqlite3_step(resource) == SQLITE_DONE;
        sqlite3_reset(asset);
        sqlite3_reset(resource);
    }
    sqlite3_finalize(asset);
    sqlite3_finalize(resource);
    ok = ok && exec(database, "UPDATE meta SET value = value + 1 WHERE key = 'revision'") &&
         exec(database, "COMMIT");
    sqlite3_close(database);
    return ok;
}

} // namespace tavrin::bench
