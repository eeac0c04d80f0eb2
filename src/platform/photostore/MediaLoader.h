#pragma once

#include <QSet>
#include <mutex>

#include "Asset.h"
#include "Catalog.h"
#include "PhotoError.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <list>
#include <variant>

namespace tavrin::photostore {

// The pre-caching asked for and not withdrawn since, by asset, size and mode. The main thread records a
// start and a stop at once; the media worker decodes a pre-cache only while it is still wanted when the
// worker comes to it, so a window of tiles that scrolled away costs no decoding. Thread-safe.
class CachingWishes {
public:
    void want(const QString& localIdentifier, QSize target, ContentMode mode);
    void withdraw(const QString& localIdentifier, QSize target, ContentMode mode);
    void withdrawAll();
    bool wanted(const QString& localIdentifier, QSize target, ContentMode mode) const;

private:
    static QString key(const QString& localIdentifier, QSize target, ContentMode mode);

    mutable std::mutex mutex_;
    QSet<QString> wanted_;
};

// The pixel side of a store: decodes images and poster frames of assets and keeps the pre-cached ones.
// Runs only on the store's media worker.
class MediaLoader {
public:
    // Decoded images kept for pre-caching, at most this many bytes.
    static constexpr qint64 cacheBytes = 128LL * 1024 * 1024;

    explicit MediaLoader(const Catalog& catalog) : catalog_(catalog) {}

    // The asset's image (a video's first picture) fitted to `target`, from the cache when it is there.
    std::variant<QImage, PhotoError> image(const Asset& asset, QSize target, ContentMode mode);

    // The original bytes of an image asset and their type identifier.
    std::variant<std::pair<QByteArray, QString>, PhotoError> imageData(const Asset& asset);

    void startCaching(const Asset& asset, QSize target, ContentMode mode);
    void stopCaching(const Asset& asset, QSize target, ContentMode mode);
    void stopCachingAll();

private:
    struct Key {
        QString storageKey;
        QSize target;
        ContentMode mode;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) {
        return qHashMulti(seed, key.storageKey, key.target.width(), key.target.height(), int(key.mode));
    }

    std::variant<QImage, PhotoError> decode(const Asset& asset, QSize target, ContentMode mode) const;
    void remember(const Key& key, QImage image);

    const Catalog& catalog_;
    QHash<Key, QImage> cache_;
    std::list<Key> cacheOrder_; // oldest first
    qint64 cachedBytes_ = 0;
};

} // namespace tavrin::photostore
