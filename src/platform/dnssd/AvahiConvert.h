#pragma once

#include "platform/dnssd/Service.h"
#include "platform/net/Error.h"

#include <QHostAddress>
#include <avahi-common/address.h>
#include <avahi-common/strlst.h>
#include <memory>
#include <optional>

// Conversions between Avahi's types and ours.
namespace tavrin::dnssd::avahi {

struct StringListFree {
    void operator()(AvahiStringList* list) const { avahi_string_list_free(list); }
};
using StringList = std::unique_ptr<AvahiStringList, StringListFree>;

StringList txtList(const TxtRecord& txt);
// Validated as any TXT record from the network (Txt.h).
TxtRecord txtRecord(AvahiStringList* list);

// The name of a network interface, if it still exists.
std::optional<QString> interfaceName(AvahiIfIndex index);

// A link-local IPv6 address gets the scope of the interface it was found on.
QHostAddress hostAddress(const AvahiAddress& address, AvahiIfIndex interface);

net::Error error(int avahiError);

} // namespace tavrin::dnssd::avahi
