#pragma once

#include "pairing/CubeRecords.h"
#include "platform/dnssd/Service.h"

#include <QUuid>
#include <vector>

namespace tavrin::pairing {

// The phones of one set of cube-service browse results, in display order: one entry per phone (the same
// phone seen on several interfaces merges its preview routes), names shared by several phones followed
// by " · " and the last four characters of their ids. Presence records that fail a check are logged.
std::vector<NearbyPhone> nearbyPhones(const std::vector<dnssd::BrowseResult>& results, const QUuid& ownId);

// Logs a refused record unless it was simply not for us.
void logRefusedRecord(const dnssd::BrowseResult& result, const RecordProblem& problem);

} // namespace tavrin::pairing
