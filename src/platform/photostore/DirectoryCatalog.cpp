/*
 * Keeps a library's records in SQLite and its resource bytes in plain files, and orders the work
 * on both so that a committed record finds its file in place. A change stages files with
 * storeResource, takes the write lock with begin, records its edit with write, and ends in commit
 * or rollback. The staged files and the transaction flag carry the change between those calls, and
 * both are cleared at its end. Reading takes one consistent snapshot, while a small stamp file
 * tells watchers that something was committed.
 */
#include "DirectoryCatalog.h"

#include "PhotoStoreLog.h"
#include "platform/runtime/Descriptors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin::photostore {
namespace {

// A library's folders, below its root.
const QString kOriginalsFolder = QStringLiteral("/Originals");
const QString kStagingFolder = QStringLiteral("/Staging");

constexpr int schemaVersion = 1;

// A null deleted_ms marks an asset that is not deleted. The date columns may be null as well,
// which is kept apart from a time of 0.
const char* const schema = R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS assets(
    sequence INTEGER PRIMARY KEY,
    identifier TEXT NOT NULL UNIQUE,
    media_type INTEGER NOT NULL,
    creation_ms INTEGER,
    modification_ms INTEGER,
    added_ms INTEGER,
    pixel_width INTEGER NOT NULL,
    pixel_height INTEGER NOT NULL,
    source_type INTEGER NOT NULL,
    can_delete INTEGER NOT NULL,
    created_by_app INTEGER NOT NULL,
    deleted_ms INTEGER);
CREATE TABLE IF NOT EXISTS resources(
    asset INTEGER NOT NULL REFERENCES assets(sequence) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    type INTEGER NOT NULL,
    original_filename TEXT NOT NULL,
    type_identifier TEXT NOT NULL,
    size INTEGER NOT NULL,
    storage_key TEXT NOT NULL UNIQUE,
    PRIMARY KEY(asset, position));
CREATE TABLE IF NOT EXISTS access(level INTEGER PRIMARY KEY, status INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS limited_selection(identifier TEXT PRIMARY KEY);
)sql";

bool makePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // EEXIST also covers a plain file or a link at that path, so the check below decides. An
    // existing folder keeps the mode it has.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    // lstat does not follow links, so a symbolic link is refused even when it points to a folder.
    return ::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Storage keys are UUIDs we made; anything else in the catalog never becomes a path.
bool isStorageKey(const QString& key) {
    // The length of a UUID written without braces: 32 hex digits and 4 hyphens. Neither a slash
    // nor a dot passes the loop, so a key cannot lead out of its folder.
    if (key.size() != 36) {
        return false;
    }
    for (const QChar c : key) {
        if (!(c.isDigit() || (c >= u'a' && c <= u'f') || c == u'-')) {
            return false;
        }
    }
    return true;
}

PhotoError errorOf(int code) {
    // An extended SQLite code keeps its primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xff is 5, SQLITE_BUSY.
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? PhotoError::Busy : PhotoError::Storage;
}

// Owns one prepared statement, which has to be gone before the connection closes. A statement that
// failed to prepare stays null and makes next() and run() report failure, so callers can check
// once at the end instead of after each construction.
class Statement {
public:
    Statement(sqlite3* database, const char* sql) {
        if (sqlite3_prepare_v2(database, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            photoStoreLog().error("Catalog statement failed to prepare: {}", sqlite3_errmsg(database));
            statement_ = nullptr;
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(statement_); }

    bool valid() const { return statement_ != nullptr; }

    Statement& bind(int index, qint64 value) {
        sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    Statement& bind(int index, const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because the UTF-8 buffer is
        // destroyed when this method returns.
        sqlite3_bind_text(statement_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, const std::optional<QDateTime>& value) {
        if (value) {
            sqlite3_bind_int64(statement_, index, value->toMSecsSinceEpoch());
        } else {
            sqlite3_bind_null(statement_, index);
        }
        return *this;
    }

    // True while a row is there; `failed` tells an error from the end.
    bool next() {
        // A null statement counts as an error here; otherwise a query that never ran would look
        // like one with no rows.
        const int result = statement_ != nullptr ? sqlite3_step(statement_) : SQLITE_MISUSE;
        failed_ = result != SQLITE_ROW && result != SQLITE_DONE;
        return result == SQLITE_ROW;
    }
    // Runs a statement that returns no rows.
    bool run() {
        next();
        const bool ok = !failed_;
        // The reset lets the same statement be bound and run again for the next row. It does not
        // clear the bindings, so a value not bound anew carries over from the run before.
        sqlite3_reset(statement_);
        return ok;
    }
    bool failed() const { return failed_; }

    qint64 integer(int column) const { return sqlite3_column_int64(statement_, column); }
    QString text(int column) const {
        // The text is fetched before its byte count, so that the count is that of the UTF-8 form.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(statement_, column));
    }
    std::optional<QDateTime> date(int column) const {
        // integer() gives 0 for a null column, which would turn a missing date into 1 January
        // 1970.
        if (sqlite3_column_type(statement_, column) == SQLITE_NULL) {
            return std::nullopt;
        }
        return QDateTime::fromMSecsSinceEpoch(integer(column), Qt::UTC);
    }

private:
    sqlite3_stmt* statement_ = nullptr;
    bool failed_ = false;
};

// A staged file stays locked while the change that wrote it runs: an opening that can lock it knows
// its writer is gone.
bool lockStaged(int fd) {
    // The lock belongs to this opening of the file, so a second opening conflicts with it even
    // inside one process. It goes when the descriptor is closed, also when the process dies.
    // LOCK_NB makes a held lock an immediate failure instead of a wait.
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// A new file at `path` (never an existing one), filled by `fill` and made durable; open and locked.
template <class Fill> FileDescriptor writeNewFile(const QString& path, Fill fill) {
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    // Locked before it is filled, so the bytes are written under the lock. A failure at any step
    // closes the descriptor but leaves the partial file behind, for the caller to remove.
    if (!fd.valid() || !lockStaged(fd.get()) || !fill(fd.get()) || ::fsync(fd.get()) != 0) {
        return FileDescriptor();
    }
    return fd;
}

// Copies in pieces of 64 KiB, so the size of the source does not matter to memory. The result is
// invalid when either file cannot be opened or the copy breaks off.
FileDescriptor copyFile(const QString& source, const QString& target) {
    const FileDescriptor in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) {
        return FileDescriptor();
    }
    return writeNewFile(target, [&in](int out) {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t read = ::read(in.get(), buffer, sizeof buffer);
            if (read == 0) {
                return true;
            }
            // A read interrupted by a signal meets neither condition, and the loop simply tries
            // again.
            if ((read < 0 && errno != EINTR) ||
                (read > 0 && !writeAll(out, buffer, static_cast<std::size_t>(read)))) {
                return false;
            }
        }
    });
}

// A hard link shares the moved file's storage; syncing it makes sure the data is on disk before the
// records that name it are.
FileDescriptor linkFile(const QString& source, const QString& target) {
    // Fails when the target exists or lies on another file system; storeResource then falls back
    // to a copy.
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
        return FileDescriptor();
    }
    FileDescriptor fd(::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid() || !lockStaged(fd.get()) || ::fsync(fd.get()) != 0) {
        return FileDescriptor();
    }
    return fd;
}

// Calls back through the watcher's own signal, so destroying the watch ends the calls. One commit
// may be signalled more than once, since the stamp is truncated and then written.
class StampWatch final : public CatalogWatch {
public:
    StampWatch(const QString& path, std::function<void()> onChange) : path_(path) {
        watcher_.addPath(path_);
        QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, &watcher_,
                         [this, onChange = std::move(onChange)] {
                             // A replaced file drops out of the watch.
                             if (!watcher_.files().contains(path_)) {
                                 watcher_.addPath(path_);
                             }
                             onChange();
                         });
    }

private:
    QString path_;
    QFileSystemWatcher watcher_;
};

} // namespace

// Prepares the folders, the connection, the schema and the stamp file, in that order, and cleans
// up after broken-off changes on the way.
std::variant<std::unique_ptr<DirectoryCatalog>, PhotoError> DirectoryCatalog::open(const QString& folder,
                                                                                 int lockWaitMilliseconds) {
    // Made absolute once, so a later change of the working directory does not move the library.
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    if (!makePrivateFolder(root) || !makePrivateFolder(root + kOriginalsFolder) ||
        !makePrivateFolder(root + kStagingFolder)) {
        photoStoreLog().error("Cannot create the photo library folder {}", root);
        return PhotoError::Storage;
    }
    sqlite3* database = nullptr;
    const QByteArray path = QFile::encodeName(root + QStringLiteral("/catalog.sqlite"));
    if (sqlite3_open_v2(path.constData(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        photoStoreLog().error("Cannot open the photo catalog {}: {}", path, sqlite3_errmsg(database));
        // SQLite usually hands out a connection even when opening fails, and it must be closed.
        // The message above is read first because it belongs to that connection.
        sqlite3_close(database);
        return PhotoError::Storage;
    }
    // From here the catalog owns the connection, and each early return below closes it through the
    // destructor.
    std::unique_ptr<DirectoryCatalog> catalog(new DirectoryCatalog(root, database));
    catalog->lockWaitMilliseconds_ = lockWaitMilliseconds;
    sqlite3_busy_timeout(database, lockWaitMilliseconds);
    // In WAL mode readers go on while another process writes. The code itself is needed here to
    // tell Busy from Storage.
    if (const int code = catalog->run("PRAGMA journal_mode=WAL"); code != SQLITE_OK) {
        return errorOf(code);
    }
    // Both settings belong to the connection and not to the database file, so each opening has to
    // make them. FULL syncs the log at each commit, and SQLite ignores the schema's REFERENCES
    // clause unless foreign keys are switched on.
    if (!catalog->execute("PRAGMA synchronous=FULL") || !catalog->execute("PRAGMA foreign_keys=ON")) {
        return PhotoError::Storage;
    }
    if (!catalog->createSchema()) {
        return sqlite3_errcode(database) == SQLITE_BUSY ? PhotoError::Busy : PhotoError::Storage;
    }
    // The result is ignored: leftover files take up space but do not keep the library from
    // working.
    catalog->removeOrphans();
    QFile stamp(catalog->stampPath());
    // A file watcher needs an existing file. One that is already there is left untouched, so
    // opening a library does not wake its watchers.
    if (!stamp.exists() && !stamp.open(QIODevice::WriteOnly)) {
        photoStoreLog().error("Cannot create {}", catalog->stampPath());
        return PhotoError::Storage;
    }
    return catalog;
}

DirectoryCatalog::DirectoryCatalog(QString folder, sqlite3* database)
    : folder_(std::move(folder)), database_(database) {}

// A change still under way is undone, along with its staged files, while the connection can still
// run the ROLLBACK.
DirectoryCatalog::~DirectoryCatalog() {
    rollback();
    sqlite3_close(database_);
}

int DirectoryCatalog::run(const char* sql) {
    char* message = nullptr;
    const int code = sqlite3_exec(database_, sql, nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        photoStoreLog().error("Catalog statement failed: {}", message != nullptr ? message : "unknown error");
        // The message is allocated by SQLite and has to be returned to it.
        sqlite3_free(message);
    }
    return code;
}

bool DirectoryCatalog::execute(const char* sql) {
    return run(sql) == SQLITE_OK;
}

bool DirectoryCatalog::createSchema() {
    {
        // A library made already opens without the write lock.
        Statement current(database_, "PRAGMA user_version");
        // This scope finalizes the statement, and so ends its read, before the write lock is asked
        // for.
        if (current.next() && current.integer(0) == schemaVersion) {
            return true;
        }
    }
    if (!execute("BEGIN IMMEDIATE")) {
        return false;
    }
    // Asked again under the lock, because another process may have created the schema since the
    // first look.
    Statement version(database_, "PRAGMA user_version");
    // A new database reports 0 and gets the tables below. A higher version than ours is refused,
    // and so is -1, which stands for a version that could not be read.
    const qint64 found = version.next() ? version.integer(0) : -1;
    if (found > schemaVersion || found < 0) {
        photoStoreLog().error("The photo catalog has schema {}, this build reads {}", found, schemaVersion);
        execute("ROLLBACK");
        return false;
    }
    // The version is set in the same transaction as the tables, so a library showing version 1 has
    // all of them.
    const bool ok = execute(schema) && execute("PRAGMA user_version=1");
    // A successful ROLLBACK still has to return false, hence the second test of ok.
    return execute(ok ? "COMMIT" : "ROLLBACK") && ok;
}

// Works in two passes with different proofs that a file is abandoned: a staged one is abandoned
// when its lock is free, a placed one when no record names it while the write lock is held.
bool DirectoryCatalog::removeOrphans() {
    const QDir staging(folder_ + kStagingFolder);
    for (const QString& name : staging.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QByteArray path = QFile::encodeName(staging.filePath(name));
        const FileDescriptor fd(::open(path.constData(), O_RDONLY | O_CLOEXEC));
        if (fd.valid() && lockStaged(fd.get())) {
            photoStoreLog().info("Removing {}, staged by a change that never committed", name);
            ::unlink(path.constData());
        }
    }
    // Under the write lock, so no other process is between placing its files and committing them. Not
    // worth a wait: while another change holds the lock, the next opening removes them.
    sqlite3_busy_timeout(database_, 0);
    // Calls SQLite directly instead of through run(), so that a lock held by another change is not
    // logged as an error.
    const int locked = sqlite3_exec(database_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // Restored before any return, since begin() relies on this wait later.
    sqlite3_busy_timeout(database_, lockWaitMilliseconds_);
    if (locked != SQLITE_OK) {
        return false;
    }
    QSet<QString> known;
    Statement keys(database_, "SELECT storage_key FROM resources");
    while (keys.next()) {
        known.insert(keys.text(0));
    }
    // A query that broke off leaves the set incomplete, and originals that records do name would
    // look abandoned. Nothing is removed then.
    const bool ok = !keys.failed();
    if (ok) {
        const QDir originals(folder_ + kOriginalsFolder);
        for (const QString& name : originals.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!known.contains(name)) {
                photoStoreLog().info("Removing {}, left by a change that never committed", name);
                QFile::remove(originals.filePath(name));
            }
        }
    }
    // No record was changed; the COMMIT only gives the write lock back.
    return execute("COMMIT") && ok;
}

QString DirectoryCatalog::originalPath(const QString& key) const {
    return folder_ + kOriginalsFolder + u'/' + key;
}

// The key names the file in both folders, so placing it takes a single rename.
QString DirectoryCatalog::stagingPath(const QString& key) const {
    return folder_ + kStagingFolder + u'/' + key;
}

QString DirectoryCatalog::stampPath() const {
    return folder_ + QStringLiteral("/changes");
}

std::optional<LibraryContent> DirectoryCatalog::read() {
    // SQLite does not nest transactions, so a read between begin() and commit() joins the one
    // under way. Otherwise it opens its own, which makes all the queries below see the same state.
    const bool ownTransaction = !inTransaction_;
    if (ownTransaction && !execute("BEGIN")) {
        return std::nullopt;
    }
    LibraryContent content;
    bool ok = true;
    {
        // The statements live in this inner scope so that they are finalized before the
        // transaction ends. A key missing from the table leaves the field at its default.
        Statement meta(database_, "SELECT key, value FROM meta");
        while (meta.next()) {
            const QString key = meta.text(0);
            if (key == QLatin1String("revision")) {
                content.revision = meta.integer(1);
            } else if (key == QLatin1String("accessRevision")) {
                content.accessRevision = meta.integer(1);
            }
        }
        Statement access(database_, "SELECT level, status FROM access");
        while (access.next()) {
            // Keeps a stored number within the range from 0 to 4 before the cast: 7 becomes 4, and
            // -3 becomes 0.
            const auto status = AuthorizationStatus(std::clamp<qint64>(access.integer(1), 0, 4));
            (access.integer(0) == qint64(AccessLevel::ReadWrite) ? content.readWrite : content.addOnly) =
                status;
        }
        Statement selection(database_, "SELECT identifier FROM limited_selection");
        while (selection.next()) {
            content.limitedSelection.insert(selection.text(0));
        }
        // Resources are read first and grouped by their asset's sequence, which spares a query for
        // each asset. Ordering by position gives them back in the order write() stored them.
        QHash<qint64, std::vector<AssetResource>> resourcesOf;
        Statement resources(database_,
                            "SELECT asset, type, original_filename, type_identifier, size, storage_key "
                            "FROM resources ORDER BY asset, position");
        while (resources.next()) {
            // Any type number other than that of Video is read as a photo.
            resourcesOf[resources.integer(0)].push_back(
                {.type = resources.integer(1) == qint64(ResourceType::Video) ? ResourceType::Video
                                                                             : ResourceType::Photo,
                 .originalFilename = resources.text(2),
                 .typeIdentifier = resources.text(3),
                 .size = resources.integer(4),
                 .storageKey = resources.text(5)});
        }
        Statement assets(
            database_,
            "SELECT sequence, identifier, media_type, creation_ms, modification_ms, added_ms, "
            "pixel_width, pixel_height, source_type, can_delete, created_by_app, deleted_ms FROM assets");
        while (assets.next()) {
            auto asset = std::make_shared<Asset>();
            asset->localIdentifier = assets.text(1);
            asset->mediaType = MediaType(std::clamp<qint64>(assets.integer(2), 0, 2));
            asset->creationDate = assets.date(3);
            asset->modificationDate = assets.date(4);
            asset->addedDate = assets.date(5);
            asset->pixelSize = QSize(int(assets.integer(6)), int(assets.integer(7)));
            asset->sourceType = SourceType(assets.integer(8));
            asset->canDelete = assets.integer(9) != 0;
            asset->resources = resourcesOf.value(assets.integer(0));
            for (auto& resource : asset->resources) {
                // The resources table refers to its asset by sequence only, so the identifier is
                // filled in here.
                resource.assetLocalIdentifier = asset->localIdentifier;
            }
            // Deleted assets are included; the deletion date tells them apart.
            content.records.push_back({.asset = std::move(asset),
                                       .sequence = assets.integer(0),
                                       .createdByApplication = assets.integer(10) != 0,
                                       .deletionDate = assets.date(11)});
        }
        // A loop over rows ends the same way on an error as after the last row. Without this check
        // a partly read library would pass for a complete one.
        ok = !meta.failed() && !access.failed() && !selection.failed() && !resources.failed() &&
             !assets.failed();
    }
    if (ownTransaction) {
        // The COMMIT stands first so that the transaction is ended even when a query has failed.
        ok = execute("COMMIT") && ok;
    }
    if (!ok) {
        return std::nullopt;
    }
    content.arrange();
    return content;
}

std::optional<qint64> DirectoryCatalog::revision() {
    Statement statement(database_, "SELECT value FROM meta WHERE key = 'revision'");
    if (statement.next()) {
        return statement.integer(0);
    }
    // No row means that nothing has been committed yet, which counts as revision 0; only a failed
    // query gives none.
    return statement.failed() ? std::nullopt : std::optional<qint64>(0);
}

std::optional<PhotoError> DirectoryCatalog::begin() {
    // IMMEDIATE takes the write lock now, waiting up to the busy timeout, and not at the first
    // write. What read() returns after this cannot be changed by another process before the
    // commit.
    if (const int code = run("BEGIN IMMEDIATE"); code != SQLITE_OK) {
        return errorOf(code);
    }
    // Set only after success, so that rollback() does not try to end a transaction that never
    // began.
    inTransaction_ = true;
    return std::nullopt;
}

std::optional<PhotoError> DirectoryCatalog::storeResource(const QString& key, const ResourceSource& source) {
    const QString target = stagingPath(key);
    FileDescriptor stored;
    if (const auto* data = std::get_if<QByteArray>(&source.from)) {
        stored = writeNewFile(target, [data](int fd) {
            return writeAll(fd, data->constData(), static_cast<std::size_t>(data->size()));
        });
    } else {
        const QString& path = std::get<QString>(source.from);
        if (source.moveFile) {
            // A move only gives the file a second name here. The source keeps its own, so a
            // rollback loses nothing.
            stored = linkFile(path, target);
        }
        if (!stored.valid()) {
            // linkFile may have made the link and then failed to lock or sync it, and copyFile
            // refuses an existing target. Sources that are not to be moved also come this way,
            // with nothing to remove.
            QFile::remove(target);
            stored = copyFile(path, target);
        }
    }
    if (!stored.valid()) {
        photoStoreLog().error("Cannot store a resource in {}: {}", folder_, std::strerror(errno));
        QFile::remove(target);
        return PhotoError::Storage;
    }
    // Holding the descriptor keeps the lock, which tells removeOrphans in other processes that the
    // file is in use. The entry is also what commit() renames and rollback() deletes.
    staged_.emplace(key, std::move(stored));
    return std::nullopt;
}

// Runs inside the transaction from begin(). After the first failure ok keeps the remaining
// statements from running, but what was already written stays until the caller rolls back.
std::optional<PhotoError> DirectoryCatalog::write(const CatalogEdit& edit, const LibraryContent& after) {
    Statement insertAsset(database_, "INSERT INTO assets(sequence, identifier, media_type, creation_ms, "
                                     "modification_ms, added_ms, pixel_width, pixel_height, source_type, "
                                     "can_delete, created_by_app) VALUES(?,?,?,?,?,?,?,?,?,?,?)");
    Statement insertResource(database_, "INSERT INTO resources(asset, position, type, original_filename, "
                                        "type_identifier, size, storage_key) VALUES(?,?,?,?,?,?,?)");
    bool ok = insertAsset.valid() && insertResource.valid();
    for (const auto& record : edit.insertions) {
        const Asset& asset = *record.asset;
        // The asset row goes in before its resources, which refer to its sequence. The deleted_ms
        // column is left out and so starts as null.
        ok = ok && insertAsset.bind(1, record.sequence)
                       .bind(2, asset.localIdentifier)
                       .bind(3, qint64(asset.mediaType))
                       .bind(4, asset.creationDate)
                       .bind(5, asset.modificationDate)
                       .bind(6, asset.addedDate)
                       .bind(7, qint64(asset.pixelSize.width()))
                       .bind(8, qint64(asset.pixelSize.height()))
                       .bind(9, qint64(asset.sourceType))
                       .bind(10, qint64(asset.canDelete))
                       .bind(11, qint64(record.createdByApplication))
                       .run();
        for (std::size_t position = 0; ok && position < asset.resources.size(); ++position) {
            const AssetResource& resource = asset.resources[position];
            ok = insertResource.bind(1, record.sequence)
                     .bind(2, qint64(position))
                     .bind(3, qint64(resource.type))
                     .bind(4, resource.originalFilename)
                     .bind(5, resource.typeIdentifier)
                     .bind(6, resource.size)
                     .bind(7, resource.storageKey)
                     .run();
        }
    }
    Statement deleteAsset(database_, "UPDATE assets SET deleted_ms = ? WHERE identifier = ?");
    for (const auto& identifier : edit.deletions) {
        // Deleting only sets a date, and the row and its files stay. The date comes from the state
        // after the change, so an identifier missing there fails the whole write.
        const AssetRecord* record = after.find(identifier);
        ok = ok && record != nullptr && deleteAsset.bind(1, record->deletionDate).bind(2, identifier).run();
    }
    if (edit.access) {
        // The level is the primary key, so a new status replaces the old one for that level.
        Statement access(database_, "INSERT OR REPLACE INTO access(level, status) VALUES(?, ?)");
        ok = ok && access.bind(1, qint64(edit.access->first)).bind(2, qint64(edit.access->second)).run();
    }
    if (edit.limitedSelection) {
        // The selection is replaced as a whole: a given but empty one clears the table, while none
        // leaves it as it was.
        ok = ok && execute("DELETE FROM limited_selection");
        Statement select(database_, "INSERT INTO limited_selection(identifier) VALUES(?)");
        for (const auto& identifier : *edit.limitedSelection) {
            ok = ok && select.bind(1, identifier).run();
        }
    }
    Statement meta(database_, "INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
    // Both revisions are written each time, even when only one of them has moved on.
    ok = ok && meta.bind(1, QStringLiteral("revision")).bind(2, after.revision).run() &&
         meta.bind(1, QStringLiteral("accessRevision")).bind(2, after.accessRevision).run();
    if (!ok) {
        photoStoreLog().error("Cannot write the photo catalog: {}", sqlite3_errmsg(database_));
        return PhotoError::Storage;
    }
    return std::nullopt;
}

// Places the files, syncs their folder and only then commits the records. A crash in between
// leaves files that no record names, which removeOrphans can delete; the reverse order could leave
// a record without its file.
std::optional<PhotoError> DirectoryCatalog::commit() {
    bool placed = true;
    for (const auto& [key, locked] : staged_) {
        placed = placed && ::rename(QFile::encodeName(stagingPath(key)).constData(),
                                    QFile::encodeName(originalPath(key)).constData()) == 0;
    }
    if (!placed || !syncFolder(folder_ + kOriginalsFolder) || !execute("COMMIT")) {
        // Some files may have been renamed already; rollback() looks for each in both folders.
        rollback();
        return PhotoError::Storage;
    }
    inTransaction_ = false;
    // Closes the descriptors and with them releases the locks; the files themselves stay.
    staged_.clear();
    // Rewritten in place: watchers of the file keep watching it.
    QFile stamp(stampPath());
    // The records are committed by now, so a stamp that cannot be written does not fail the
    // change; watchers just miss this signal.
    if (stamp.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        stamp.write(QByteArray::number(revision().value_or(0)));
    }
    return std::nullopt;
}

// Also works without a transaction, for files staged before begin() was called or succeeded. A
// second call finds nothing left to do.
void DirectoryCatalog::rollback() {
    if (inTransaction_) {
        execute("ROLLBACK");
        inTransaction_ = false;
    }
    // With A renamed and B not, A is removed from Originals and B from Staging; the other two
    // removals find no file and do nothing.
    for (const auto& [key, locked] : staged_) {
        QFile::remove(stagingPath(key));
        QFile::remove(originalPath(key));
    }
    staged_.clear();
}

std::unique_ptr<QIODevice> DirectoryCatalog::openResource(const QString& key) const {
    // Checked before the key becomes part of a path. A malformed key and a file that cannot be
    // opened both give null.
    if (!isStorageKey(key)) {
        return nullptr;
    }
    auto file = std::make_unique<QFile>(originalPath(key));
    if (!file->open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    return file;
}

std::unique_ptr<CatalogWatch> DirectoryCatalog::watch(std::function<void()> onChange) {
    return std::make_unique<StampWatch>(stampPath(), std::move(onChange));
}

} // namespace tavrin::photostore
