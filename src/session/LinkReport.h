#pragma once

#include "link/connection/LinkProblem.h"
#include "platform/dnssd/Backend.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <set>

namespace tavrin::link {
class TavrinLink;
}

namespace tavrin::session {

// Says each cause that keeps the link from connecting once when it starts ("problem: ...") and once
// when it ends ("problem cleared: ..."), in the words the application shows.
class ProblemPrinter {
public:
    using Say = std::function<void(const QString&)>;

    explicit ProblemPrinter(Say say) : say_(std::move(say)) {}

    void set(link::LinkProblem problem, bool present);

private:
    Say say_;
    std::set<link::LinkProblem> shown_;
};

// What a link cannot get past by itself, as lines: its problems (through a ProblemPrinter, the
// discovery daemon's state from the discovery backend) and its issue as it is set ("issue: ...") and
// cleared ("issue cleared"). tavrin-peer prints them; the application writes them to its log.
class LinkReport {
public:
    LinkReport(link::TavrinLink& link, dnssd::Backend& discovery, ProblemPrinter::Say say);

private:
    QObject following_; // the connections to the link end with the report
    ProblemPrinter problems_;
    bool issueShown_ = false;
    std::unique_ptr<dnssd::AvailabilityWatch> discoveryWatch_;
};

} // namespace tavrin::session
