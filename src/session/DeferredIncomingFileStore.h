#pragma once

#include "link/transfer/IncomingFileStore.h"
#include "platform/runtime/Scheduler.h"

#include <vector>

namespace tavrin::session {

// The phone's incoming-file store while its libraries are still opening, so the link can start at once.
// A file that arrives before they are ready waits for them rather than being lost or filed elsewhere;
// once they are, every call goes straight to them. If they cannot be opened, every call fails as a
// refusal of the library. Main thread only.
class DeferredIncomingFileStore final : public link::IncomingFileStore {
public:
    // Cancelled waits resume on a later turn of `scheduler`, which must outlive this store.
    explicit DeferredIncomingFileStore(Scheduler& scheduler) : scheduler_(scheduler) {}
    // Calls still waiting end with CancellationError.
    ~DeferredIncomingFileStore() override;
    DeferredIncomingFileStore(const DeferredIncomingFileStore&) = delete;
    DeferredIncomingFileStore& operator=(const DeferredIncomingFileStore&) = delete;

    // The libraries are ready; `store` outlives this one. Waiting calls resume inside this call.
    void attach(link::IncomingFileStore& store);
    // The libraries could not be opened. Waiting calls resume inside this call.
    void fail();
    bool isOpening() const { return state_ == State::Opening; }

    Task<std::optional<QString>> importMedia(QString path, QString name, CancellationToken token) override;
    Task<QString> publishToLibrary(QString path, QString name, CancellationToken token) override;

private:
    enum class State { Opening, Ready, Failed };
    class Wait;

    // Resumes every waiting call: with the outcome, or when `gone` with CancellationError.
    void release(bool gone);

    Scheduler& scheduler_;
    State state_ = State::Opening;
    link::IncomingFileStore* store_ = nullptr;
    std::vector<Wait*> waiting_;
};

} // namespace tavrin::session
