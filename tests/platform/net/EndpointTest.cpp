/*
 * Checks the value types that say where and how to connect: text parsed into hosts and IPv4
 * addresses, equality of endpoints, resolved addresses turned into host and port, and the checks
 * on TLS options. Apart from the plain lists of IPv4 texts, the tests walk tables of cases, and
 * SCOPED_TRACE names the row that a failure belongs to. Nothing here opens a socket or runs an
 * event loop, so the order of the tests does not matter.
 */
#include "platform/net/Endpoint.h"

#include "platform/net/Parameters.h"
#include "platform/net/io/Addresses.h"

#include <gtest/gtest.h>

namespace tavrin::net {
namespace {

enum class Kind { None, IPv4, IPv6, Name };

Kind kindOf(const std::optional<Host>& host) {
    if (!host) {
        return Kind::None;
    }
    if (host->ipv4() != nullptr) {
        return Kind::IPv4;
    }
    return host->ipv6() != nullptr ? Kind::IPv6 : Kind::Name;
}

// Parsing does not trim, so a space at either end gives no host at all, but writing normalises:
// "FE80:0::1%3" comes back in lower case with the zeros shortened, its scope kept.
TEST(Endpoint, HostTextIsParsedExactly) {
    const struct {
        const char* text;
        Kind kind;
        // Compared only when parsing gave a host, so the rows of Kind::None leave it empty.
        const char* written; // as toString() gives it back
    } cases[] = {
        {"10.0.0.5", Kind::IPv4, "10.0.0.5"},
        {"172.31.255.255", Kind::IPv4, "172.31.255.255"},
        {" 10.0.0.5", Kind::None, ""},
        {"10.0.0.5 ", Kind::None, ""},
        {"10.1", Kind::Name, "10.1"}, // no shorthand IPv4: a name, which the caller can tell apart
        {"256.0.0.1", Kind::Name, "256.0.0.1"},
        {"::1", Kind::IPv6, "::1"},
        {"fe80::1%eth0", Kind::IPv6, "fe80::1%eth0"},
        {"FE80:0::1%3", Kind::IPv6, "fe80::1%3"},
        {"::ffff:10.0.0.1", Kind::IPv6, "::ffff:10.0.0.1"},
        {"fe80::1%", Kind::None, ""},
        {"mac.local", Kind::Name, "mac.local"},
        {"", Kind::None, ""},
        {"two words", Kind::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto host = Host::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(kindOf(host), c.kind);
        if (host) {
            EXPECT_EQ(host->toString(), QString::fromLatin1(c.written));
        }
    }
}

TEST(Endpoint, IPv4ParsingTakesNothingButADottedQuad) {
    for (const char* text : {"1.2.3.4", "0.0.0.0"}) {
        EXPECT_TRUE(IPv4Address::parse(QString::fromLatin1(text))) << text;
    }
    // Each text breaks the form in its own way: a part too few, a part too many, a leading zero, a
    // trailing newline, nothing at all, and a digit that is not ASCII. That last one is why these
    // go through fromUtf8 instead of fromLatin1.
    for (const char* text : {"1.2.3", "1.2.3.4.5", "01.2.3.4", "1.2.3.4\n", "", "\u0661.2.3.4"}) {
        EXPECT_FALSE(IPv4Address::parse(QString::fromUtf8(text))) << text;
    }
    // The bytes stand in the order they are written, 192 at index 0, whatever the byte order of
    // the machine.
    EXPECT_EQ(IPv4Address::parse(QStringLiteral("192.168.1.9"))->bytes,
              (std::array<std::uint8_t, 4>{192, 168, 1, 9}));
}

TEST(Endpoint, EqualityCoversEveryField) {
    const auto v4 = [](const char* text, std::uint16_t port) {
        return Endpoint(HostPort{*IPv4Address::parse(QString::fromLatin1(text)), port});
    };
    const auto service = [](const char* name, const char* type, const char* domain, const char* interface) {
        return Endpoint(ServiceEndpoint{
            {QString::fromLatin1(name), QString::fromLatin1(type), QString::fromLatin1(domain)},
            QString::fromLatin1(interface)});
    };
    // The service rows below change one field of this at a time, so a field left out of the
    // comparison fails the row named after it.
    const Endpoint base = service("tavrin-vask-1", "_tavrin-vask._tcp", "local.", "");
    const struct {
        const char* name;
        Endpoint left;
        Endpoint right;
        bool equal;
    } cases[] = {
        {"same service", base, service("tavrin-vask-1", "_tavrin-vask._tcp", "local.", ""), true},
        {"other name", base, service("tavrin-vask-2", "_tavrin-vask._tcp", "local.", ""), false},
        {"other type", base, service("tavrin-vask-1", "_tavrin-cube._tcp", "local.", ""), false},
        {"other domain", base, service("tavrin-vask-1", "_tavrin-vask._tcp", "example.", ""), false},
        {"pinned to an interface", base, service("tavrin-vask-1", "_tavrin-vask._tcp", "local.", "eth0"),
         false},
        {"same host and port", v4("10.0.0.2", 1), v4("10.0.0.2", 1), true},
        {"other port", v4("10.0.0.2", 1), v4("10.0.0.2", 2), false},
        {"other address", v4("10.0.0.2", 1), v4("10.0.0.3", 1), false},
        {"IPv4 and its mapped IPv6 form", v4("10.0.0.2", 1),
         HostPort{*Host::parse(QStringLiteral("::ffff:10.0.0.2")), 1}, false},
        {"other scope", HostPort{*Host::parse(QStringLiteral("fe80::1%eth0")), 1},
         HostPort{*Host::parse(QStringLiteral("fe80::1%eth1")), 1}, false},
        {"name and address", HostPort{Host::named(QStringLiteral("10.0.0.2")), 1}, v4("10.0.0.2", 1), false},
        {"service and host", base, v4("10.0.0.2", 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the result of == with the expected answer, because most rows expect the two
        // sides to differ.
        EXPECT_EQ(c.left == c.right, c.equal);
    }
}

// An IPv4 address in mapped IPv6 form becomes plain IPv4. The interface is added as scope only to
// a link-local address that has none: fe80::1 on eth0 becomes fe80::1%eth0, while fe80::1%wlan0
// keeps its own and fd00::2 gets none.
TEST(Endpoint, ResolvedAddressesBecomeHostsWithTheServiceInterfaceAsScope) {
    const struct {
        const char* address;
        const char* interfaceName;
        const char* host;
    } cases[] = {
        {"10.0.0.1", "eth0", "10.0.0.1"},
        {"::ffff:10.0.0.1", "eth0", "10.0.0.1"},
        {"fd00::2", "eth0", "fd00::2"},
        {"fe80::1", "eth0", "fe80::1%eth0"},
        {"fe80::1%wlan0", "eth0", "fe80::1%wlan0"},
        {"fe80::1", "", "fe80::1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto hostPort = io::hostPortFrom(QHostAddress(QString::fromLatin1(c.address)), 7,
                                               QString::fromLatin1(c.interfaceName));
        // Stops the test here on failure, since the next lines dereference the optional.
        ASSERT_TRUE(hostPort.has_value());
        // Compares hosts and not their text, so the mapped row passes only if the result is really
        // an IPv4 host; the equality test above holds the two forms apart.
        EXPECT_EQ(hostPort->host, *Host::parse(QString::fromLatin1(c.host)));
        EXPECT_EQ(hostPort->port, 7);
    }
    EXPECT_FALSE(io::hostPortFrom(QHostAddress(), 7, {}).has_value());
}

TEST(Parameters, TlsOptionsAreCheckedWhenMade) {
    const QByteArray key = QByteArrayLiteral("secret");
    const QByteArray identity = QByteArrayLiteral("tavrin-vask-v1");
    // Each invalid row spoils one part of an otherwise valid set. Protocol names may have 1 to 255
    // bytes, so both 0 and 256 are tried. The identity with a NUL is built with its length, 3,
    // because without it the array would end at "a".
    const struct {
        const char* name;
        TlsOptions options;
        bool valid;
    } cases[] = {
        {"AES-GCM suite", {0x00A8, key, identity, {}}, true},
        {"ChaCha20 suite with protocols", {0xCCAC, key, identity, {QByteArrayLiteral("p")}}, true},
        {"unknown suite", {0x1301, key, identity, {}}, false},
        {"no suite", {0, key, identity, {}}, false},
        {"empty key", {0x00A8, {}, identity, {}}, false},
        {"empty identity", {0x00A8, key, {}, {}}, false},
        {"identity with NUL", {0x00A8, key, QByteArray("a\0b", 3), {}}, false},
        {"empty protocol name", {0x00A8, key, identity, {QByteArray()}}, false},
        {"protocol name of 256 bytes", {0x00A8, key, identity, {QByteArray(256, 'p')}}, false},
        {"protocol name of 255 bytes", {0x00A8, key, identity, {QByteArray(255, 'p')}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parameters::tls(c.options).has_value(), c.valid);
    }
    // Plain TCP parameters hold an empty optional here, which lets a caller tell them from TLS
    // ones.
    EXPECT_FALSE(Parameters::tcp().tlsOptions().has_value());
}

} // namespace
} // namespace tavrin::net
