#pragma once

#include <QString>
#include <vector>

namespace tavrin::link {

// A cause that keeps a paired link from connecting and that the link cannot get past by itself. The
// tools print these texts and the application shows them, so both say the same thing.
enum class LinkProblem {
    // The discovery daemon (or the bus that reaches it) does not answer: nothing can be found or
    // advertised.
    DiscoveryNotRunning,
    // Peers of this kind are on the network, but none with this pairing's service: the other side has
    // another code.
    PeerCodeDiffers,
};

QString problemText(LinkProblem problem);

// True when `serviceNames` hold a pairing service ("tavrin-vask-" and 24 hexadecimal digits) but not
// `ourService`.
bool onlyOtherPairingsSeen(const std::vector<QString>& serviceNames, const QString& ourService);

} // namespace tavrin::link
