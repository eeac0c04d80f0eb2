#include "LinkReport.h"

#include "link/core/TavrinLink.h"

namespace tavrin::session {

void ProblemPrinter::set(link::LinkProblem problem, bool present) {
    if (present == shown_.contains(problem)) {
        return;
    }
    if (present) {
        shown_.insert(problem);
        say_(QStringLiteral("problem: %1").arg(link::problemText(problem)));
    } else {
        shown_.erase(problem);
        say_(QStringLiteral("problem cleared: %1").arg(link::problemText(problem)));
    }
}

LinkReport::LinkReport(link::TavrinLink& link, dnssd::Backend& discovery, ProblemPrinter::Say say)
    : problems_(say) {
    QObject::connect(&link, &link::TavrinLink::issueChanged, &following_, [this, &link, say] {
        if (link.issue()) {
            say(QStringLiteral("issue: %1").arg(*link.issue()));
        } else if (issueShown_) {
            say(QStringLiteral("issue cleared"));
        }
        issueShown_ = link.issue().has_value();
    });
    QObject::connect(&link, &link::TavrinLink::problemChanged, &following_, [this, &link] {
        problems_.set(link::LinkProblem::PeerCodeDiffers, link.problem() == link::LinkProblem::PeerCodeDiffers);
    });
    discoveryWatch_ = discovery.watchAvailability([this](dnssd::Availability availability) {
        problems_.set(link::LinkProblem::DiscoveryNotRunning, availability == dnssd::Availability::NotRunning);
    });
}

} // namespace tavrin::session
