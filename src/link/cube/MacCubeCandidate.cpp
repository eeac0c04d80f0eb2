/*
 * Turns browse results of the cube service into desktops the phone can dial, and builds the record
 * a desktop advertises in turn. Results go through parse(), which gives nothing when a required
 * entry is missing or malformed, then into a map with one candidate per instance id, from which
 * the display list is sorted. Writer and reader share the entry names, so a change to an entry in
 * macCubeService() has to be matched in parse().
 */
#include "link/cube/MacCubeCandidate.h"

#include "link/connection/DisplayOrder.h"
#include "link/protocol/Constants.h"
#include "link/protocol/TextClusters.h"
#include "platform/coding/UuidText.h"
#include "platform/dnssd/Txt.h"

#include <algorithm>

namespace tavrin::link {
namespace {

// Counted in UTF-8 bytes, not characters: 48 letters of two bytes each take 96 and pass.
constexpr qsizetype kMaxNameBytes = 192;
constexpr qsizetype kAdvertisedNameLength = 48;

bool isAcceptableName(const QString& name) {
    if (name.trimmed().isEmpty() || name.toUtf8().size() > kMaxNameBytes) {
        return false;
    }
    return std::none_of(name.begin(), name.end(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

std::optional<QByteArray> rawKey(const QString& text) {
    // Standard padded base64 only: the text must be exactly what the key encodes to.
    const QByteArray ascii = text.toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    // 32 bytes encode to 44 characters ending in one "=". Encoding the result again and comparing
    // refuses text that decodes to the same bytes but is written otherwise, such as without its
    // padding.
    if (!decoded || decoded.decoded.size() != crypto::kX25519KeySize || decoded.decoded.toBase64() != ascii) {
        return std::nullopt;
    }
    return decoded.decoded;
}

} // namespace

std::optional<MacCubeCandidate> MacCubeCandidate::parse(const dnssd::BrowseResult& result) {
    const auto& txt = result.txt;
    if (dnssd::txtValue(txt, QStringLiteral("kind")) != QStringLiteral("mac") ||
        dnssd::txtValue(txt, QStringLiteral("v")) != QStringLiteral("1")) {
        return std::nullopt;
    }
    const auto instance = dnssd::txtValue(txt, QStringLiteral("instance"));
    const auto keyText = dnssd::txtValue(txt, QStringLiteral("key"));
    const auto name = dnssd::txtValue(txt, QStringLiteral("name"));
    if (!instance || !keyText || !name) {
        return std::nullopt;
    }
    const QUuid id = QUuid::fromString(*instance);
    const auto key = rawKey(*keyText);
    // QUuid::fromString() also reads the 38-character form in braces; the length check leaves the
    // plain 36-character one.
    if (id.isNull() || instance->size() != 36 || !key || !isAcceptableName(*name)) {
        return std::nullopt;
    }
    // A missing "preview" entry compares unequal to "1" and so reads as no preview.
    return MacCubeCandidate{MacCubeTarget{id, *name},
                            net::Endpoint(net::ServiceEndpoint{result.service, QString()}), *key,
                            dnssd::txtValue(txt, QStringLiteral("preview")) == QStringLiteral("1")};
}

std::map<QUuid, MacCubeCandidate> macCubeCandidates(const std::vector<dnssd::BrowseResult>& results) {
    std::map<QUuid, MacCubeCandidate> candidates;
    for (const auto& result : results) {
        auto candidate = MacCubeCandidate::parse(result);
        if (!candidate) {
            continue;
        }
        const QUuid id = candidate->target.id;
        const auto found = candidates.find(id);
        if (found == candidates.end()) {
            candidates.emplace(id, std::move(*candidate));
        } else if (!(found->second.endpoint == candidate->endpoint)) {
            // The same instance at another endpoint: the later result wins. With A at x and then A
            // at y the map holds y; a second A at x would have left the first in place.
            found->second = std::move(*candidate);
        }
    }
    return candidates;
}

std::vector<MacCubeTarget> sortedMacCubeTargets(const std::map<QUuid, MacCubeCandidate>& candidates) {
    std::vector<MacCubeTarget> targets;
    for (const auto& [id, candidate] : candidates) {
        // Endpoint and key stay behind, so two lists compare equal when just those have changed.
        targets.push_back(candidate.target);
    }
    sortForDisplay(targets, [](const MacCubeTarget& target) { return target.name; },
                   [](const MacCubeTarget& target) { return target.id; });
    return targets;
}

ServiceAdvert macCubeService(const MacCubeIdentity& identity, std::uint16_t port, const QString& name) {
    const QString id = coding::uuidText(identity.id);
    return ServiceAdvert{
        id,
        constants::text(constants::kCubeServiceType),
        {{QStringLiteral("kind"), QStringLiteral("mac")},
         {QStringLiteral("v"), QStringLiteral("1")},
         {QStringLiteral("preview"), QStringLiteral("1")},
         {QStringLiteral("instance"), id},
         {QStringLiteral("key"), QString::fromLatin1(identity.key->publicKeyRaw().toBase64())},
         {QStringLiteral("name"), prefixOfCharacters(name, kAdvertisedNameLength)},
         {QStringLiteral("port"), QString::number(port)}}};
}

} // namespace tavrin::link
