#pragma once

#include "link/connection/LinkProblem.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace tavrin::link {
class TavrinLink;
}

namespace tavrin::session {

class LinkProblems;

// Says each cause that keeps the link from connecting once when it starts ("problem: ...") and once
// when it ends ("problem cleared: ..."), in the words the application shows.
class ProblemPrinter {
public:
    using Say = std::function<void(const QString&)>;

    explicit ProblemPrinter(Say say) : say_(std::move(say)) {}

    // The causes there are now: each new one is said, then each one gone.
    void show(const std::vector<link::LinkProblem>& now);

private:
    Say say_;
    std::vector<link::LinkProblem> shown_;
};

// What a link cannot get past by itself, as lines: its problems (through a ProblemPrinter) and its issue
// as it is set ("issue: ...") and cleared ("issue cleared"). tavrin-peer prints them; the application
// writes them to its log.
class LinkReport {
public:
    LinkReport(link::TavrinLink& link, const LinkProblems& problems, ProblemPrinter::Say say);

private:
    QObject following_; // the connections to the link and its problems end with the report
    ProblemPrinter printer_;
    bool issueShown_ = false;
};

} // namespace tavrin::session
