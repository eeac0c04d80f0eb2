#pragma once

#include "pairing/CubeRecords.h"
#include "platform/dnssd/Service.h"

#include <vector>

namespace tavrin::pairing {

// Logs each cube record a reader refuses once, until the record changes or leaves the browse results.
// Every browse change reads every record again; without this a peer that publishes bad records would
// fill the log with the same lines.
class RefusedRecords {
public:
    // A new set of browse results: records that left it, or changed, are forgotten.
    void keepOnly(const std::vector<dnssd::BrowseResult>& results);
    // Logs why `result` was refused, unless it was logged already or was simply not for us.
    void log(const dnssd::BrowseResult& result, const RecordProblem& problem);

private:
    struct Logged {
        dnssd::ServiceName service;
        dnssd::TxtRecord txt;
        bool operator==(const Logged&) const = default;
    };
    std::vector<Logged> logged_;
};

} // namespace tavrin::pairing
