#pragma once

#include <QPointF>
#include <QSizeF>
#include <optional>

namespace tavrin::preview {

// Pull to cancel of a transfer card: a mainly rightward swipe moves the card with the finger (never left
// of its place), and one that ends at least 48 points right, more right than up or down, cancels the
// transfer. The card then eases back over 0.18 s unless the cancel removed it. Fed by a drag that has
// moved 10 points; times are seconds of the media clock.
class CancellationPull {
public:
    // The drag has moved at least this far before it counts.
    static constexpr double kMinimumDistance = 10;
    static constexpr double kCancelDistance = 48;
    static constexpr double kResetDuration = 0.18;

    struct Sample {
        QPointF location;   // the finger, window coordinates
        QSizeF translation; // its width never below 0

        bool operator==(const Sample&) const = default;
    };

    // A change of the drag. A sample starts only once the drag goes more right than up or down.
    void changed(QPointF location, QSizeF translation);
    // The drag ended at `translation` at `time`: whether the transfer is to be cancelled.
    bool ended(QSizeF translation, double time);

    const std::optional<Sample>& sample() const { return sample_; }
    // How far right the card is drawn at `time`.
    double offset(double time) const;
    // Whether the card is easing back to its place at `time`.
    bool settling(double time) const;

private:
    std::optional<Sample> sample_;
    // The ease back after a drag.
    double releasedOffset_ = 0;
    double releasedAt_ = 0;
};

} // namespace tavrin::preview
