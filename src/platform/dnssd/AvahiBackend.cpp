#include "platform/dnssd/AvahiBackend.h"

#include "platform/dnssd/AvailabilityReporter.h"
#include "platform/dnssd/AvahiBrowser.h"
#include "platform/dnssd/AvahiConnection.h"
#include "platform/dnssd/AvahiRegistration.h"
#include "platform/dnssd/AvahiResolve.h"
#include "platform/runtime/MainThread.h"

namespace tavrin::dnssd {

namespace {
class AvahiAvailabilityWatch final : public AvailabilityWatch, private AvahiConnection::Observer {
public:
    AvahiAvailabilityWatch(std::shared_ptr<AvahiConnection> connection, Handler handler)
        : connection_(std::move(connection)), reporter_(std::move(handler)) {
        connection_->addObserver(*this);
        avahiStateChanged();
    }
    ~AvahiAvailabilityWatch() override { connection_->removeObserver(*this); }
    AvahiAvailabilityWatch(const AvahiAvailabilityWatch&) = delete;
    AvahiAvailabilityWatch& operator=(const AvahiAvailabilityWatch&) = delete;

private:
    void avahiStateChanged() override {
        reporter_.report(connection_->client() != nullptr ? Availability::Running : Availability::NotRunning);
    }

    std::shared_ptr<AvahiConnection> connection_;
    AvailabilityReporter reporter_;
};
} // namespace

AvahiBackend::AvahiBackend(Scheduler& scheduler, AvahiOptions options)
    : scheduler_(scheduler), options_(options),
      connection_(std::make_shared<AvahiConnection>(scheduler, options.reconnectInterval)) {
    Q_ASSERT(onMainThread());
}

AvahiBackend::~AvahiBackend() = default;

std::unique_ptr<AvailabilityWatch> AvahiBackend::watchAvailability(AvailabilityWatch::Handler handler) {
    Q_ASSERT(onMainThread());
    return std::make_unique<AvahiAvailabilityWatch>(connection_, std::move(handler));
}

std::unique_ptr<Registration> AvahiBackend::registerService(const ServiceName& service, std::uint16_t port,
                                                            const TxtRecord& txt,
                                                            Registration::Handler handler) {
    Q_ASSERT(onMainThread());
    return std::make_unique<AvahiRegistration>(connection_, service, port, txt, std::move(handler));
}

std::unique_ptr<Browser> AvahiBackend::browse(const QString& type, bool includeTxt,
                                              Browser::StateHandler onState,
                                              Browser::ResultsHandler onResults) {
    Q_ASSERT(onMainThread());
    return std::make_unique<AvahiBrowser>(connection_, type, includeTxt, std::move(onState),
                                          std::move(onResults));
}

std::unique_ptr<Resolve> AvahiBackend::resolve(const ServiceName& service, Resolve::Handler handler) {
    Q_ASSERT(onMainThread());
    return std::make_unique<AvahiResolve>(connection_, scheduler_, options_, service, std::move(handler));
}

} // namespace tavrin::dnssd
