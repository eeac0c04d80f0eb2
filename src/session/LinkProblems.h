#pragma once

#include "link/connection/LinkProblem.h"
#include "platform/dnssd/Backend.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::link {
class TavrinLink;
}

namespace tavrin::session {

// What keeps one link from connecting that this side knows, as it comes and goes: the discovery daemon
// not answering, and the link's own finding that the other side has another code. The tools print these
// and the window shows them. Main thread only; the link and the discovery outlive it.
class LinkProblems final : public QObject {
    Q_OBJECT

public:
    LinkProblems(link::TavrinLink& link, dnssd::Backend& discovery);
    ~LinkProblems() override;

    // The causes now, the daemon's first: without it nothing else can be found or fixed.
    const std::vector<link::LinkProblem>& current() const { return current_; }
    // The first cause's text; none while nothing known keeps the link down.
    std::optional<QString> text() const;

Q_SIGNALS:
    void changed();

private:
    void update();

    link::TavrinLink& link_;
    bool discoveryRuns_ = true;
    std::vector<link::LinkProblem> current_;
    std::unique_ptr<dnssd::AvailabilityWatch> discoveryWatch_;
};

} // namespace tavrin::session
