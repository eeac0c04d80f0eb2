/*
 * Converts TXT records both ways, and interface indexes, addresses and error codes from Avahi's
 * form into ours, without keeping any state.
 */
#include "platform/dnssd/AvahiConvert.h"

#include "platform/dnssd/DnsError.h"
#include "platform/dnssd/Txt.h"

#include <QtEndian>
#include <avahi-common/error.h>
#include <net/if.h>

namespace tavrin::dnssd::avahi {

StringList txtList(const TxtRecord& txt) {
    AvahiStringList* list = nullptr;
    // Each addition goes in front; Avahi publishes the strings in the order they were added.
    for (const auto& entry : txtEntries(txt)) {
        // The size is passed along because an entry may hold zero bytes, which would end a C
        // string early. With no entries the list stays null, Avahi's form of an empty list.
        list = avahi_string_list_add_arbitrary(list, reinterpret_cast<const uint8_t*>(entry.constData()),
                                               static_cast<std::size_t>(entry.size()));
    }
    return StringList(list);
}

TxtRecord txtRecord(AvahiStringList* list) {
    std::vector<QByteArray> entries;
    for (; list != nullptr; list = avahi_string_list_get_next(list)) {
        entries.emplace_back(reinterpret_cast<const char*>(avahi_string_list_get_text(list)),
                             static_cast<qsizetype>(avahi_string_list_get_size(list)));
    }
    return txtFromEntries(entries);
}

std::optional<QString> interfaceName(AvahiIfIndex index) {
    char name[IF_NAMESIZE] = {};
    // AVAHI_IF_UNSPEC is negative (-1) and would turn into 4294967295 in the cast.
    if (index < 0 || if_indextoname(static_cast<unsigned>(index), name) == nullptr) {
        return std::nullopt;
    }
    return QString::fromLocal8Bit(name);
}

QHostAddress hostAddress(const AvahiAddress& address, AvahiIfIndex interface) {
    if (address.proto == AVAHI_PROTO_INET) {
        // Avahi keeps the address in network byte order, while QHostAddress takes host order:
        // bytes 10, 0, 0, 1 become 0x0A000001.
        return QHostAddress(qFromBigEndian(address.data.ipv4.address));
    }
    QHostAddress result(address.data.ipv6.address);
    // fe80::1 found on eth0 becomes fe80::1%eth0; the same link-local address may exist on several
    // links, so the scope says which one is meant. If the interface is gone, the address stays
    // unscoped.
    if (result.isLinkLocal()) {
        if (auto name = interfaceName(interface)) {
            result.setScopeId(*name);
        }
    }
    return result;
}

net::Error error(int avahiError) {
    switch (avahiError) {
    case AVAHI_ERR_COLLISION:
        return dnsError(DnsError::NameConflict);
    case AVAHI_ERR_TIMEOUT:
        return dnsError(DnsError::Timeout);
    case AVAHI_ERR_NOT_FOUND:
        return dnsError(DnsError::NoSuchRecord);
    // Whether the daemon is absent, cut off or silent, callers get the same answer.
    case AVAHI_ERR_NO_DAEMON:
    case AVAHI_ERR_DISCONNECTED:
    case AVAHI_ERR_DBUS_ERROR:
    case AVAHI_ERR_BAD_STATE:
        return dnsError(DnsError::ServiceNotRunning);
    case AVAHI_ERR_INVALID_HOST_NAME:
    case AVAHI_ERR_INVALID_DOMAIN_NAME:
    case AVAHI_ERR_INVALID_RECORD:
    case AVAHI_ERR_INVALID_SERVICE_NAME:
    case AVAHI_ERR_INVALID_SERVICE_TYPE:
    case AVAHI_ERR_INVALID_PORT:
    case AVAHI_ERR_INVALID_INTERFACE:
    case AVAHI_ERR_INVALID_PROTOCOL:
    case AVAHI_ERR_INVALID_FLAGS:
    case AVAHI_ERR_INVALID_ARGUMENT:
        return dnsError(DnsError::BadParam);
    default:
        return dnsError(DnsError::Unknown);
    }
}

} // namespace tavrin::dnssd::avahi
