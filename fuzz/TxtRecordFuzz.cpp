#include "link/connection/PhonePeerDiscovery.h"
#include "link/cube/MacCubeCandidate.h"
#include "platform/dnssd/Txt.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace tavrin;

// The input is a TXT record's wire form: strings, each behind its length byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    std::vector<QByteArray> entries;
    while (!input.atEnd()) {
        entries.push_back(input.takeShortPiece());
    }
    const dnssd::TxtRecord txt = dnssd::txtFromEntries(entries);
    for (const auto& [key, value] : txt) {
        TAVRIN_FUZZ_CHECK(!key.isEmpty());
        // Keys and values are the sender's bytes exactly: a key that reads as another is a spoofed key.
        const QByteArray keyBytes = key.toUtf8();
        bool sent = false;
        for (const QByteArray& entry : entries) {
            sent = sent || entry == keyBytes + '=' + value.toUtf8() || (value.isEmpty() && entry == keyBytes);
        }
        TAVRIN_FUZZ_CHECK(sent);
    }
    // What we publish reads back as the same record.
    TAVRIN_FUZZ_CHECK(dnssd::txtFromEntries(dnssd::txtEntries(txt)) == txt);

    // What the link reads from it: cube desktops and a phone peer's routes.
    const dnssd::BrowseResult result{
        {QStringLiteral("peer"), QStringLiteral("_tavrin-cube._tcp")}, txt, {QStringLiteral("eth0")}};
    link::sortedMacCubeTargets(link::macCubeCandidates({result}));
    link::PhonePeerDiscovery::orderedRoutes(link::PhonePeerDiscovery::routedEndpoints(result));
    link::PhonePeerDiscovery::hintedRoutes(txt);
    return 0;
}
