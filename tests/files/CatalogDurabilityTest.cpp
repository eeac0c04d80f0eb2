// Which files and folders the catalog syncs to disk. fsync is wrapped for this program alone: each call
// records the device and inode it synced, then goes on to the C library's.

#include "files/FileCatalogStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace {

using FileIdentity = std::pair<dev_t, ino_t>;

// The set is locked because fsync may be called from any thread.
struct SyncRecord {
    std::mutex mutex;
    std::set<FileIdentity> synced;
};

SyncRecord& syncRecord() {
    // Made at first use, so even an fsync during the program's static initialization finds it
    // ready.
    static SyncRecord record;
    return record;
}

std::optional<FileIdentity> identityOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{status.st_dev, status.st_ino};
}

} // namespace

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    // RTLD_NEXT looks past this program's own definition. An ordinary lookup would find this
    // function again and call it without end.
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat status {};
    if (::fstat(fd, &status) == 0) {
        // The lock ends with this block, so the slow real sync runs without it.
        const std::lock_guard lock(syncRecord().mutex);
        syncRecord().synced.insert({status.st_dev, status.st_ino});
    }
    return real(fd);
}

namespace tavrin::files {
namespace {

// Compares inodes, not names. A rename keeps the inode, so a file synced under a temporary name
// still counts when it is asked for by its final one. A path that does not exist counts as not
// synced.
bool wasSynced(const QString& path) {
    const auto identity = identityOf(path);
    const std::lock_guard lock(syncRecord().mutex);
    return identity && syncRecord().synced.count(*identity) != 0;
}

void forgetSyncs() {
    const std::lock_guard lock(syncRecord().mutex);
    syncRecord().synced.clear();
}

TEST(CatalogDurabilityTest, ASavedCatalogFileAndTheNameItWasRenamedToAreOnDisk) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString catalogFolder = folder.filePath(QStringLiteral("Library/Application Support"));
    FileCatalogStore store(catalogFolder + QStringLiteral("/TavrinFileReferences.plist"));
    const FileCatalogStore::Lock lock(store);
    FileCatalog catalog = store.load(FileCatalogStore::Use::Change, [] { return std::vector<TavrinFileEntry>(); });

    for (const QString& name : {QStringLiteral("first.jpg"), QStringLiteral("second.jpg")}) {
        SCOPED_TRACE(name.toStdString());
        catalog.order.push_back(CatalogRow::document(name));
        // The folder is the same inode in both rounds, so without this the first save's sync would
        // satisfy the check for the second. The second round also covers replacing an order file
        // that already exists.
        forgetSyncs();
        store.save(catalog);
        EXPECT_TRUE(wasSynced(store.orderStore())) << "the order file's content";
        EXPECT_TRUE(wasSynced(catalogFolder)) << "the folder holding the renamed order file";
    }
}

} // namespace
} // namespace tavrin::files
