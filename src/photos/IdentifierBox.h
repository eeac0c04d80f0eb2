#pragma once

#include <QString>
#include <mutex>
#include <optional>

namespace tavrin::photos {

// An asset identifier handed from a library change block (on the store's worker) to the main thread.
class IdentifierBox {
public:
    void set(std::optional<QString> identifier) {
        std::lock_guard lock(mutex_);
        identifier_ = std::move(identifier);
    }
    std::optional<QString> get() const {
        std::lock_guard lock(mutex_);
        return identifier_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<QString> identifier_;
};

} // namespace tavrin::photos
