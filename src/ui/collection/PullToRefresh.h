#pragma once

namespace tavrin::ui::collection {

class ScrollView;

// The pull-to-refresh of a scroll view: a drag that pulls the content down past its first row by
// kThreshold points starts one refresh, which lasts until its owner finishes it; a pull short of that
// starts nothing. Main thread.
class PullToRefresh {
public:
    static constexpr double kThreshold = 72;

    // After every scroll of the view: true when this scroll started a refresh.
    bool scrolled(const ScrollView& view);
    void finish() { refreshing_ = false; }
    bool refreshing() const { return refreshing_; }
    // How far the content is pulled toward the threshold, 0 to 1.
    double progress() const { return progress_; }

private:
    bool refreshing_ = false;
    double progress_ = 0;
};

} // namespace tavrin::ui::collection
