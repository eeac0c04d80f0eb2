#pragma once

#include "GestureRecognizer.h"

#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tavrin::gestures {

// The recognizers of one view and the rules between them. Recognizers are exclusive unless allowed to
// run together: once one begins, the others still possible fail, and none begins while another is
// active. A recognizer made to wait for another begins only once that one has failed (or never took the
// touch); it fails if that one begins while it follows a touch, or is active when its touch goes down.
// Each recognizer is reset to Possible once its own touch is up (and it no longer waits for another),
// whatever other touches stay down: a second finger's tap is recognized again and again during one
// hold. Whoever feeds the set calls timePassed() when nextDeadline() comes; a deadline that came before
// an event's time is served before the event, however late the feeder's timer.
class GestureSet {
public:
    GestureSet() = default;
    GestureSet(const GestureSet&) = delete;
    GestureSet& operator=(const GestureSet&) = delete;

    template <class Recognizer, class... Args> Recognizer& add(Args&&... args) {
        auto recognizer = std::make_unique<Recognizer>(std::forward<Args>(args)...);
        Recognizer& added = *recognizer;
        added.set_ = this;
        recognizers_.push_back(std::move(recognizer));
        return added;
    }

    void requireToFail(GestureRecognizer& waiting, GestureRecognizer& mustFail);
    void allowSimultaneous(GestureRecognizer& first, GestureRecognizer& second);

    void handle(const PointerEvent& event);
    void timePassed(double now);
    std::optional<double> nextDeadline() const;
    // The view lost its touches (for example another item took the grab): active recognizers are
    // cancelled, the others fail, and all start over.
    void cancelAll();

private:
    friend class GestureRecognizer;

    void serveDeadlinesUntil(double time);
    void requestBegin(GestureRecognizer& recognizer);
    void didFinishWithoutBeginning(GestureRecognizer& recognizer);
    bool mayBeginNow(const GestureRecognizer& recognizer) const;
    bool isBlocking(const GestureRecognizer& recognizer) const;
    bool waitsForActive(const GestureRecognizer& recognizer) const;
    bool runTogether(const GestureRecognizer& first, const GestureRecognizer& second) const;
    void resetFinished();

    std::vector<std::unique_ptr<GestureRecognizer>> recognizers_;
    std::set<int> touchesDown_;
};

} // namespace tavrin::gestures
