#pragma once

#include "pairing/CubeRecords.h"
#include "pairing/RefusedRecords.h"
#include "platform/dnssd/Service.h"

#include <QUuid>
#include <vector>

namespace tavrin::pairing {

// The phones of one set of cube-service browse results, in display order: one entry per phone (the same
// phone seen on several interfaces merges its preview routes), names shared by several phones followed
// by " · " and the last four characters of their ids. Presence records that fail a check go to `refused`.
std::vector<NearbyPhone> nearbyPhones(const std::vector<dnssd::BrowseResult>& results, const QUuid& ownId,
                                      RefusedRecords& refused);

} // namespace tavrin::pairing
