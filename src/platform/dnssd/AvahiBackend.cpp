/*
 * Lets main-thread code use Avahi objects that live on another thread. Each request to the backend
 * returns a handle whose OnAvahiThread member posts the making, use and destruction of a core
 * object to the shared AvahiConnection. Reports come back through handlers wrapped by the handle's
 * Lifetime, which falls silent when the handle goes. In each handle lifetime_ is declared first,
 * because the initialisers of later members use it.
 */
#include "platform/dnssd/AvahiBackend.h"

#include "platform/dnssd/AvahiBrowser.h"
#include "platform/dnssd/AvahiConnection.h"
#include "platform/dnssd/AvahiRegistration.h"
#include "platform/dnssd/AvahiResolve.h"
#include "platform/dnssd/AvailabilityReporter.h"
#include "platform/runtime/MainThread.h"

namespace tavrin::dnssd {

namespace {

// The main thread's handle on an object of the Avahi thread: made there, called there, destroyed there.
// What the object reports reaches the main thread through handlers the handle guards, so a handle that
// is gone hears nothing.
template <class Core> class OnAvahiThread {
public:
    template <class... Args>
    explicit OnAvahiThread(std::shared_ptr<AvahiConnection> connection, Args... args)
        : connection_(std::move(connection)) {
        // The arguments are moved into the job, since it runs after the constructor has returned.
        // The job holds the box, not `this`, so it stays valid if the handle is destroyed first.
        connection_->post([box = box_, connection = connection_.get(), ... args = std::move(args)]() mutable {
            box->core = std::make_unique<Core>(*connection, std::move(args)...);
        });
    }
    ~OnAvahiThread() {
        // Only queues the destruction, so the core may go on working for a while after the handle
        // is gone. Jobs have to run in the order they were posted, or the reset could come before
        // the core is made.
        connection_->post([box = box_] { box->core.reset(); });
    }
    OnAvahiThread(const OnAvahiThread&) = delete;
    OnAvahiThread& operator=(const OnAvahiThread&) = delete;

    // `work` runs later on the Avahi thread, so it must own all it uses; updateTxt() below
    // captures its record by value for this. It is skipped when there is no core.
    template <class F> void call(F work) {
        connection_->post([box = box_, work = std::move(work)]() mutable {
            if (box->core) {
                work(*box->core);
            }
        });
    }

private:
    // Shared by the handle and its queued jobs, so it lasts until both are done with it. `core` is
    // touched only inside posted jobs, which is why it has no lock.
    struct Box {
        std::unique_ptr<Core> core;
    };
    std::shared_ptr<AvahiConnection> connection_;
    std::shared_ptr<Box> box_ = std::make_shared<Box>();
};

// Turns connection changes into availability reports: a client means Running, none means
// NotRunning. Lives on the Avahi thread.
class AvailabilityCore final : private AvahiConnection::Observer {
public:
    using Report = std::function<void(Availability)>;
    AvailabilityCore(AvahiConnection& connection, Report report)
        : connection_(connection), report_(std::move(report)) {
        connection_.addObserver(*this);
        // Reports the present state at once, so a watcher need not wait for the first change.
        avahiStateChanged();
    }
    ~AvailabilityCore() { connection_.removeObserver(*this); }
    AvailabilityCore(const AvailabilityCore&) = delete;
    AvailabilityCore& operator=(const AvailabilityCore&) = delete;

private:
    void avahiStateChanged() override {
        const auto availability =
            connection_.client() != nullptr ? Availability::Running : Availability::NotRunning;
        postToMain([report = report_, availability] { report(availability); });
    }

    AvahiConnection& connection_;
    Report report_;
};

// The guarded lambda uses `this`, so the watch must be destroyed on the main thread, where the
// reports run.
class AvahiAvailabilityWatch final : public AvailabilityWatch {
public:
    AvahiAvailabilityWatch(std::shared_ptr<AvahiConnection> connection, Handler handler)
        : reporter_(std::move(handler)),
          core_(std::move(connection),
                AvailabilityCore::Report(lifetime_.guard([this](Availability a) { reporter_.report(a); }))) {}

private:
    Lifetime lifetime_;
    AvailabilityReporter reporter_;
    OnAvahiThread<AvailabilityCore> core_;
};

class AvahiRegistrationHandle final : public Registration {
public:
    AvahiRegistrationHandle(std::shared_ptr<AvahiConnection> connection, const ServiceName& service,
                            std::uint16_t port, const TxtRecord& txt, Handler handler)
        : core_(std::move(connection), service, port, txt, Handler(lifetime_.guard(std::move(handler)))) {}

    void updateTxt(const TxtRecord& txt) override {
        core_.call([txt](AvahiRegistration& registration) { registration.updateTxt(txt); });
    }

private:
    Lifetime lifetime_;
    OnAvahiThread<AvahiRegistration> core_;
};

class AvahiBrowserHandle final : public Browser {
public:
    AvahiBrowserHandle(std::shared_ptr<AvahiConnection> connection, const QString& type, bool includeTxt,
                       StateHandler onState, ResultsHandler onResults)
        : core_(std::move(connection), type, includeTxt, StateHandler(lifetime_.guard(std::move(onState))),
                ResultsHandler(lifetime_.guard(std::move(onResults)))) {}

private:
    Lifetime lifetime_;
    OnAvahiThread<AvahiBrowser> core_;
};

// The time limit is kept here, on the main thread's scheduler.
class AvahiResolveHandle final : public Resolve {
public:
    AvahiResolveHandle(std::shared_ptr<AvahiConnection> connection, Scheduler& scheduler,
                       const AvahiOptions& options, const ServiceName& service, Handler handler)
        : core_(std::move(connection), options, service, Handler(lifetime_.guard(std::move(handler)))),
          timeout_(scheduler.after(options.resolveTimeout, lifetime_.guard([this] {
              // The timer fires on the main thread and only passes the word to the core on its own
              // thread. The clock starts when the handle is made, so time spent waiting for the
              // daemon counts towards the limit, 5.0 seconds by default.
              core_.call([](AvahiResolve& resolve) { resolve.timedOut(); });
          }))) {}

private:
    Lifetime lifetime_;
    OnAvahiThread<AvahiResolve> core_;
    ScheduledWork timeout_;
};

} // namespace

AvahiBackend::AvahiBackend(Scheduler& scheduler, AvahiOptions options)
    : scheduler_(scheduler), options_(options),
      connection_(std::make_shared<AvahiConnection>(options.reconnectInterval)) {
    Q_ASSERT(onMainThread());
}

// Drops only the backend's share of the connection; each handle holds its own, so browsers and
// registrations carry on.
AvahiBackend::~AvahiBackend() = default;

std::unique_ptr<AvailabilityWatch> AvahiBackend::watchAvailability(AvailabilityWatch::Handler handler) {
    Q_ASSERT(onMainThread());
    return std::make_unique<AvahiAvailabilityWatch>(connection_, std::move(handler));
}

std::unique_ptr<Registration> AvahiBackend::registerService(const ServiceName& service, std::uint16_t port,
                                                            const TxtRecord& txt,
                                                            Registration::Handler handler) {
    Q_ASSERT(onMainThread());
    return std::make_unique<AvahiRegistrationHandle>(connection_, service, port, txt, std::move(handler));
}

std::unique_ptr<Browser> AvahiBackend::browse(const QString& type, bool includeTxt,
                                              Browser::StateHandler onState,
                                              Browser::ResultsHandler onResults) {
    Q_ASSERT(onMainThread());
    return std::make_unique<AvahiBrowserHandle>(connection_, type, includeTxt, std::move(onState),
                                                std::move(onResults));
}

std::unique_ptr<Resolve> AvahiBackend::resolve(const ServiceName& service, Resolve::Handler handler) {
    Q_ASSERT(onMainThread());
    return std::make_unique<AvahiResolveHandle>(connection_, scheduler_, options_, service,
                                                std::move(handler));
}

} // namespace tavrin::dnssd
