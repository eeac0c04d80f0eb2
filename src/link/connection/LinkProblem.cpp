/*
 * Turns a link problem into the sentence shown to the user, and judges from browsed service names
 * whether only foreign pairings are around.
 */
#include "link/connection/LinkProblem.h"

#include "link/protocol/Constants.h"

#include <QRegularExpression>
#include <algorithm>

namespace tavrin::link {

QString problemText(LinkProblem problem) {
    // No default label, so compilers can warn about an enumerator without a text.
    switch (problem) {
    case LinkProblem::DiscoveryNotRunning:
        return QStringLiteral("The discovery service (avahi-daemon) isn’t running, so the other device "
                              "can’t be found. Start it to connect.");
    case LinkProblem::PeerCodeDiffers:
        return QStringLiteral("The other device was found, but its pairing code doesn’t match this one. "
                              "Give both devices the same code.");
    }
    return {};
}

bool onlyOtherPairingsSeen(const std::vector<QString>& serviceNames, const QString& ourService) {
    // Compiled once and anchored: the whole name must match, so upper-case digits or a suffix such
    // as " (2)" rule it out. An empty list gives false.
    static const QRegularExpression pairingService(
        QRegularExpression::anchoredPattern(constants::text(constants::kServiceNamePrefix) + QStringLiteral("[0-9a-f]{24}")));
    const bool ours = std::find(serviceNames.begin(), serviceNames.end(), ourService) != serviceNames.end();
    return !ours && std::any_of(serviceNames.begin(), serviceNames.end(),
                                [](const QString& name) { return pairingService.match(name).hasMatch(); });
}

} // namespace tavrin::link
