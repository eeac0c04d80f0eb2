/*
 * Prints a line when a link problem appears or clears, remembering which are shown so that a
 * repeated report prints nothing.
 */
#include "ProblemPrinter.h"

namespace tavrin::peer {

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

} // namespace tavrin::peer
