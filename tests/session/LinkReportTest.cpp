/*
 * Checks that a printer handed the whole set of current problems each time writes only what
 * changed since the previous set.
 */
#include "session/LinkReport.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tavrin::session {
namespace {

TEST(ProblemPrinter, SaysEachCauseOnceAsItStartsAndOnceAsItEnds) {
    QStringList lines;
    ProblemPrinter problems([&](const QString& line) { lines.append(line); });
    using link::LinkProblem;
    problems.show({});
    problems.show({LinkProblem::DiscoveryNotRunning});
    problems.show({LinkProblem::DiscoveryNotRunning});
    // One cause is added here, giving one line; the next call drops the other, giving a cleared
    // line. The repeated sets and the empty first one print nothing, so six calls make three
    // lines.
    problems.show({LinkProblem::DiscoveryNotRunning, LinkProblem::PeerCodeDiffers});
    problems.show({LinkProblem::PeerCodeDiffers});
    problems.show({LinkProblem::PeerCodeDiffers});
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("problem: ") + link::problemText(LinkProblem::DiscoveryNotRunning),
                         QStringLiteral("problem: ") + link::problemText(LinkProblem::PeerCodeDiffers),
                         QStringLiteral("problem cleared: ") + link::problemText(LinkProblem::DiscoveryNotRunning),
                     }));
}

} // namespace
} // namespace tavrin::session
