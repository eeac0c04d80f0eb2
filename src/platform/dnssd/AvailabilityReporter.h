#pragma once

#include "platform/dnssd/Backend.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/MainThread.h"

#include <optional>

namespace tavrin::dnssd {

// Hands a watch's handler each availability that differs from the one reported last, on a later turn of
// the main thread, and nothing once the reporter is gone. Used on the main thread.
class AvailabilityReporter {
public:
    explicit AvailabilityReporter(AvailabilityWatch::Handler handler) : handler_(std::move(handler)) {}

    void report(Availability availability) {
        if (reported_ == availability) {
            return;
        }
        reported_ = availability;
        postToMain(lifetime_.guard([this, availability] { handler_(availability); }));
    }

private:
    AvailabilityWatch::Handler handler_;
    std::optional<Availability> reported_;
    Lifetime lifetime_;
};

} // namespace tavrin::dnssd
