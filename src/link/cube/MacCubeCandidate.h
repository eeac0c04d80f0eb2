#pragma once

#include "link/connection/LinkNetwork.h"
#include "link/cube/MacCubeKeys.h"
#include "platform/dnssd/Service.h"
#include "platform/net/Endpoint.h"

#include <QString>
#include <QUuid>
#include <map>
#include <optional>
#include <vector>

namespace tavrin::link {

// A nearby desktop as the user sees it in the chooser.
struct MacCubeTarget {
    QUuid id;
    QString name;

    bool operator==(const MacCubeTarget&) const = default;
};

// A nearby desktop that takes the cube: where to dial it, its advertised key agreement key and whether
// it shows the held cube before release.
struct MacCubeCandidate {
    MacCubeTarget target;
    net::Endpoint endpoint;
    QByteArray key; // 32 raw bytes
    bool supportsPreview = false;

    // A browse result of the cube service, when it is a desktop's record of this protocol version with a
    // valid instance id, key and name; other kinds on the same service type are not ours.
    static std::optional<MacCubeCandidate> parse(const dnssd::BrowseResult& result);
};

// Candidates of one set of browse results, by instance id.
std::map<QUuid, MacCubeCandidate> macCubeCandidates(const std::vector<dnssd::BrowseResult>& results);

// By name in a locale-aware order, equal names by the upper-case text of their ids.
std::vector<MacCubeTarget> sortedMacCubeTargets(const std::map<QUuid, MacCubeCandidate>& candidates);

// The record a desktop's cube listener advertises; the name is cut to its first 48 characters.
ServiceAdvert macCubeService(const MacCubeIdentity& identity, std::uint16_t port, const QString& name);

} // namespace tavrin::link
