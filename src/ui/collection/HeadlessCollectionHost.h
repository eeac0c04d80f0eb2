#pragma once

#include "ScrollView.h"

#include <optional>

namespace tavrin::ui::collection {

// A host without a screen, for tests: the view sits at a window position the test chooses (or in no
// window), lays out on the scheduler's next turn or when told, and counts what would have been drawn.
// Everything else (scrolling, frames, completions) is the view's own, on the test's virtual time.
class HeadlessCollectionHost final : public CollectionHost {
public:
    // Attaches to `view` with the given viewport, in a window at `windowOrigin`; detaches when destroyed.
    HeadlessCollectionHost(ScrollView& view, QSizeF viewport, std::optional<QPointF> windowOrigin = QPointF(0, 0),
                           double displayScale = 3);
    ~HeadlessCollectionHost() override;
    HeadlessCollectionHost(const HeadlessCollectionHost&) = delete;
    HeadlessCollectionHost& operator=(const HeadlessCollectionHost&) = delete;

    void setWindowOrigin(std::optional<QPointF> origin) { windowOrigin_ = origin; }
    void setDisplayScale(double scale) { displayScale_ = scale; }
    int redraws() const { return redraws_; }

    void setNeedsLayout() override;
    void setNeedsDisplay() override { ++redraws_; }
    std::optional<QPointF> windowOrigin() const override { return windowOrigin_; }
    double displayScale() const override { return displayScale_; }

private:
    ScrollView& view_;
    std::optional<QPointF> windowOrigin_;
    double displayScale_;
    int redraws_ = 0;
    ScheduledWork layoutTurn_;
};

} // namespace tavrin::ui::collection
