#include "DeferredIncomingFileStore.h"

#include <coroutine>
#include <stdexcept>
#include <utility>

namespace tavrin::session {

// One call waiting for the libraries. It leaves the store's list when it resumes; a store that settles
// or goes away first hands it its outcome and forgets it.
class DeferredIncomingFileStore::Wait {
public:
    enum class Outcome { Pending, Settled, Gone };

    Wait(DeferredIncomingFileStore& owner, CancellationToken token)
        : owner_(&owner), token_(std::move(token)) {}
    // Moved only before it is awaited (as co_await hands it on), while it is on no list.
    Wait(Wait&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)), token_(other.token_) {}
    Wait& operator=(Wait&&) = delete;
    ~Wait() { leave(); }

    bool await_ready() const { return owner_->state_ != State::Opening || token_.isCancelled(); }

    void await_suspend(std::coroutine_handle<> waiter) {
        waiter_ = waiter;
        owner_->waiting_.push_back(this);
        registration_ = token_.onCancel([this] {
            // Not inside cancel(): the cancelling caller must not run the waiter's code.
            wake_ = owner_->scheduler_.after(0, [this] {
                leave();
                waiter_.resume();
            });
        });
    }

    link::IncomingFileStore* await_resume() {
        if (outcome_ == Outcome::Gone) {
            throw CancellationError();
        }
        if (outcome_ == Outcome::Pending && owner_ && owner_->state_ != State::Opening) {
            // Settled before it had to wait.
            return owner_->store_;
        }
        if (outcome_ == Outcome::Pending) {
            token_.checkCancellation();
        }
        return store_;
    }

    // From the owner, which has already taken this wait off its list.
    void take(Outcome outcome, link::IncomingFileStore* store) {
        outcome_ = outcome;
        store_ = store;
        owner_ = nullptr;
        wake_.cancel();
        registration_.reset();
    }
    void resume() { waiter_.resume(); }

private:
    void leave() {
        if (owner_) {
            std::erase(owner_->waiting_, this);
            owner_ = nullptr;
        }
    }

    DeferredIncomingFileStore* owner_;
    CancellationToken token_;
    std::coroutine_handle<> waiter_;
    CancellationRegistration registration_;
    ScheduledWork wake_;
    Outcome outcome_ = Outcome::Pending;
    link::IncomingFileStore* store_ = nullptr;
};

DeferredIncomingFileStore::~DeferredIncomingFileStore() {
    release(true);
}

void DeferredIncomingFileStore::attach(link::IncomingFileStore& store) {
    if (state_ == State::Opening) {
        state_ = State::Ready;
        store_ = &store;
        release(false);
    }
}

void DeferredIncomingFileStore::fail() {
    if (state_ == State::Opening) {
        state_ = State::Failed;
        release(false);
    }
}

void DeferredIncomingFileStore::release(bool gone) {
    const auto waits = std::exchange(waiting_, {});
    // Every wait has its outcome before any resumes: a resumed call may end this store.
    for (Wait* wait : waits) {
        wait->take(gone ? Wait::Outcome::Gone : Wait::Outcome::Settled, store_);
    }
    for (Wait* wait : waits) {
        wait->resume();
    }
}

Task<std::optional<QString>> DeferredIncomingFileStore::importMedia(QString path, QString name,
                                                                    CancellationToken token) {
    link::IncomingFileStore* store = co_await Wait(*this, token);
    if (!store) {
        throw link::PhotoImportFailure(false);
    }
    auto importing = store->importMedia(std::move(path), std::move(name), std::move(token));
    co_return co_await std::move(importing);
}

Task<QString> DeferredIncomingFileStore::publishToLibrary(QString path, QString name,
                                                          CancellationToken token) {
    link::IncomingFileStore* store = co_await Wait(*this, token);
    if (!store) {
        throw std::runtime_error("the phone's libraries could not be opened");
    }
    auto publishing = store->publishToLibrary(std::move(path), std::move(name), std::move(token));
    co_return co_await std::move(publishing);
}

} // namespace tavrin::session
