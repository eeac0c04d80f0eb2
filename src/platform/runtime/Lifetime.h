#pragma once

#include <memory>
#include <utility>

namespace tavrin {

// A token that expires when its owner is destroyed (or calls end()). Callbacks that may outlive the
// object that scheduled them are wrapped with guard(): once the lifetime has ended they do nothing.
//
//   class Browser { Lifetime lifetime_; ... io.post(lifetime_.guard([this] { onResult(); })); };
//
// Guards are checked on the thread that runs the callback; the owner must end its lifetime on that same
// thread (for main-thread objects, the main thread).
class Lifetime {
public:
    Lifetime() : alive_(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // Expires every guard made so far; guards made afterwards are live again.
    void renew() { alive_ = std::make_shared<char>(0); }

    // True while the guard's lifetime has not ended.
    class Watch {
    public:
        bool alive() const { return !weak_.expired(); }

    private:
        friend class Lifetime;
        explicit Watch(std::weak_ptr<char> weak) : weak_(std::move(weak)) {}
        std::weak_ptr<char> weak_;
    };

    Watch watch() const { return Watch(alive_); }

    template <class F> auto guard(F callback) const {
        return [watch = watch(), callback = std::move(callback)](auto&&... args) mutable {
            if (watch.alive()) {
                callback(std::forward<decltype(args)>(args)...);
            }
        };
    }

private:
    std::shared_ptr<char> alive_;
};

} // namespace tavrin
