#pragma once

#include "platform/runtime/Lifetime.h"

#include <QImage>
#include <functional>
#include <optional>

namespace tavrin::preview {

// The boosted copy of a held picture. Made once per hold on a worker thread; a result that comes back
// after the hold ended or the picture changed is dropped. Main thread.
class HeldBoost {
public:
    // Runs the boost off the main thread; tests run it where they like.
    using Worker = std::function<void(std::function<void()> work)>;

    // `ready` is told when a boost arrives.
    explicit HeldBoost(std::function<void()> ready, Worker worker = {});

    // The picture is held (and wants a boost) or not. A standard-range picture held makes its boost.
    void update(const QImage& image, bool wanted);
    // The boost of exactly this picture, as a standard-range display shows it; none otherwise.
    std::optional<QImage> boostOf(const QImage& image) const;

private:
    std::function<void()> ready_;
    Worker worker_;
    std::optional<qint64> key_; // the picture being boosted
    qint64 sourceKey_ = 0;      // the picture the boost was made from
    std::optional<QImage> boosted_;
    Lifetime lifetime_;
};

} // namespace tavrin::preview
