#pragma once

#include "link/connection/LinkProblem.h"

#include <QString>
#include <functional>
#include <set>

namespace tavrin::peer {

// Prints each cause that keeps the link from connecting once when it starts ("problem: ...") and once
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

} // namespace tavrin::peer
