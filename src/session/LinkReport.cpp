/*
 * Turns the state of a link into lines of text for a callback. ProblemPrinter compares the causes
 * there are now with those it showed last and says only the differences. LinkReport feeds it on
 * each change of LinkProblems and follows the link's issue beside it.
 */
#include "LinkReport.h"

#include "LinkProblems.h"
#include "link/core/TavrinLink.h"

#include <algorithm>

namespace tavrin::session {

void ProblemPrinter::show(const std::vector<link::LinkProblem>& now) {
    const auto among = [](const std::vector<link::LinkProblem>& list, link::LinkProblem problem) {
        return std::find(list.begin(), list.end(), problem) != list.end();
    };
    // With DiscoveryNotRunning shown and only PeerCodeDiffers now, the second is said as new, then
    // the first as cleared; a cause in both lists stays silent.
    for (const link::LinkProblem problem : now) {
        if (!among(shown_, problem)) {
            say_(QStringLiteral("problem: %1").arg(link::problemText(problem)));
        }
    }
    for (const link::LinkProblem problem : shown_) {
        if (!among(now, problem)) {
            say_(QStringLiteral("problem cleared: %1").arg(link::problemText(problem)));
        }
    }
    shown_ = now;
}

LinkReport::LinkReport(link::TavrinLink& link, const LinkProblems& problems, ProblemPrinter::Say say)
    : printer_(say) {
    QObject::connect(&link, &link::TavrinLink::issueChanged, &following_, [this, &link, say] {
        if (link.issue()) {
            say(QStringLiteral("issue: %1").arg(*link.issue()));
        } else if (issueShown_) {
            say(QStringLiteral("issue cleared"));
        }
        issueShown_ = link.issue().has_value();
    });
    QObject::connect(&problems, &LinkProblems::changed, &following_,
                     [this, &problems] { printer_.show(problems.current()); });
    // Causes found before the connection was made sent their signal already, so they are said
    // here.
    printer_.show(problems.current());
}

} // namespace tavrin::session
