/*
 * Keeps a library's content and resource bytes in shared memory behind the Catalog interface.
 * begin() takes the library's lock, write() sets the new content aside, and commit() puts it in
 * place, releases the lock and calls the watchers. Resource bytes go into the shared map at once,
 * so rollback() has to take them out again.
 */
#include "MemoryCatalog.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <map>

namespace tavrin::photostore {

struct MemoryLibrary::Shared {
    // Guards `content`; held through a transaction.
    std::mutex catalog;
    LibraryContent content;

    // Separate from `catalog`, so resources can be opened while a transaction is held.
    mutable std::mutex bytes;
    QHash<QString, QByteArray> resources;

    std::mutex watchers;
    std::map<int, std::function<void()>> onChange;
    int nextWatcher = 0;
};

MemoryLibrary::MemoryLibrary() : shared_(std::make_shared<Shared>()) {}

namespace {

class MemoryWatch final : public CatalogWatch {
public:
    MemoryWatch(std::shared_ptr<MemoryLibrary::Shared> library, std::function<void()> onChange)
        : library_(std::move(library)) {
        std::lock_guard lock(library_->watchers);
        id_ = library_->nextWatcher++;
        library_->onChange.emplace(id_, std::move(onChange));
    }
    // A commit that has already copied the callback can still call it after this.
    ~MemoryWatch() override {
        std::lock_guard lock(library_->watchers);
        library_->onChange.erase(id_);
    }

private:
    std::shared_ptr<MemoryLibrary::Shared> library_;
    int id_ = 0;
};

} // namespace

MemoryCatalog::MemoryCatalog(std::shared_ptr<MemoryLibrary::Shared> library)
    : library_(std::move(library)), transaction_(library_->catalog, std::defer_lock) {}

MemoryCatalog::~MemoryCatalog() {
    rollback();
}

std::optional<LibraryContent> MemoryCatalog::read() {
    // The mutex is not recursive: locking it again inside the own transaction would deadlock. The
    // content returned is the committed one, without what write() has set aside.
    if (transaction_.owns_lock()) {
        return library_->content;
    }
    std::lock_guard lock(library_->catalog);
    return library_->content;
}

std::optional<qint64> MemoryCatalog::revision() {
    if (transaction_.owns_lock()) {
        return library_->content.revision;
    }
    std::lock_guard lock(library_->catalog);
    return library_->content.revision;
}

std::optional<PhotoError> MemoryCatalog::begin() {
    // Waits as long as another catalog holds the library, without a time limit.
    transaction_.lock();
    written_.reset();
    return std::nullopt;
}

std::optional<PhotoError> MemoryCatalog::storeResource(const QString& key, const ResourceSource& source) {
    QByteArray bytes;
    if (const auto* data = std::get_if<QByteArray>(&source.from)) {
        bytes = *data;
    } else {
        QFile file(std::get<QString>(source.from));
        if (!file.open(QIODevice::ReadOnly)) {
            return PhotoError::Storage;
        }
        bytes = file.readAll();
    }
    std::lock_guard lock(library_->bytes);
    library_->resources.insert(key, bytes);
    storedInTransaction_.append(key);
    return std::nullopt;
}

std::optional<PhotoError> MemoryCatalog::write(const CatalogEdit&, const LibraryContent& after) {
    written_ = after;
    return std::nullopt;
}

std::optional<PhotoError> MemoryCatalog::commit() {
    // A commit without a write leaves the content as it was, yet the watchers are still called.
    if (written_) {
        library_->content = std::move(*written_);
    }
    written_.reset();
    storedInTransaction_.clear();
    // Released before the watchers run, so that a watcher can read the catalog.
    transaction_.unlock();
    std::vector<std::function<void()>> watchers;
    {
        // Copied so that the callbacks run outside the lock; one of them may then add or drop a
        // watch.
        std::lock_guard lock(library_->watchers);
        for (const auto& [id, onChange] : library_->onChange) {
            watchers.push_back(onChange);
        }
    }
    for (const auto& onChange : watchers) {
        onChange();
    }
    return std::nullopt;
}

void MemoryCatalog::rollback() {
    {
        std::lock_guard lock(library_->bytes);
        // The list is empty after a commit, so the rollback in the destructor keeps committed
        // resources.
        for (const auto& key : std::as_const(storedInTransaction_)) {
            library_->resources.remove(key);
        }
    }
    storedInTransaction_.clear();
    written_.reset();
    if (transaction_.owns_lock()) {
        transaction_.unlock();
    }
}

std::unique_ptr<QIODevice> MemoryCatalog::openResource(const QString& key) const {
    std::lock_guard lock(library_->bytes);
    const auto found = library_->resources.constFind(key);
    if (found == library_->resources.constEnd()) {
        return nullptr;
    }
    auto buffer = std::make_unique<QBuffer>();
    // The buffer has its own reference to the bytes and stays readable if the resource is removed
    // later.
    buffer->setData(*found);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

std::unique_ptr<CatalogWatch> MemoryCatalog::watch(std::function<void()> onChange) {
    return std::make_unique<MemoryWatch>(library_, std::move(onChange));
}

} // namespace tavrin::photostore
