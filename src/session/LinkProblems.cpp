/*
 * Keeps the list of known causes that hold one link down and signals when it changes. The link's
 * own problem signal and the daemon's availability watch both lead to update(), which builds the
 * list anew and compares it with the last one.
 */
#include "LinkProblems.h"

#include "link/core/TavrinLink.h"

namespace tavrin::session {

LinkProblems::LinkProblems(link::TavrinLink& link, dnssd::Backend& discovery) : link_(link) {
    connect(&link, &link::TavrinLink::problemChanged, this, &LinkProblems::update);
    discoveryWatch_ = discovery.watchAvailability([this](dnssd::Availability availability) {
        discoveryRuns_ = availability == dnssd::Availability::Running;
        update();
    });
    // The connected signal tells only of later changes, so a problem the link already has is
    // picked up here.
    update();
}

LinkProblems::~LinkProblems() = default;

std::optional<QString> LinkProblems::text() const {
    return current_.empty() ? std::nullopt : std::optional(link::problemText(current_.front()));
}

void LinkProblems::update() {
    std::vector<link::LinkProblem> problems;
    if (!discoveryRuns_) {
        problems.push_back(link::LinkProblem::DiscoveryNotRunning);
    }
    if (link_.problem() == link::LinkProblem::PeerCodeDiffers) {
        problems.push_back(link::LinkProblem::PeerCodeDiffers);
    }
    // Either source may fire without changing the outcome; changed() is emitted only when the list
    // differs.
    if (problems != current_) {
        current_ = std::move(problems);
        Q_EMIT changed();
    }
}

} // namespace tavrin::session
