#pragma once

#include "platform/dnssd/Service.h"

#include <QByteArray>
#include <optional>
#include <vector>

namespace tavrin::dnssd {

// A TXT record as it comes from the network: its strings in wire order. Entries whose key is empty or
// whose key or value is not UTF-8 are dropped; of entries with the same key (compared ignoring ASCII
// case) only the first counts. An entry without "=" has an empty value.
TxtRecord txtFromEntries(const std::vector<QByteArray>& entries);

// The value under `key` (matched exactly), none when the record has no such entry.
std::optional<QString> txtValue(const TxtRecord& txt, const QString& key);

// The strings to publish for `txt`, as "key=value" in key order.
std::vector<QByteArray> txtEntries(const TxtRecord& txt);

} // namespace tavrin::dnssd
