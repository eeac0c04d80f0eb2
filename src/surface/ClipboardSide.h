#pragma once

#include "link/clipboard/ClipboardMessage.h"
#include "platform/runtime/KeyedTask.h"
#include "surface/FadingRun.h"
#include "surface/Playback.h"
#include "surface/TavrinConfirmation.h"

#include <QPointF>
#include <functional>
#include <optional>

namespace tavrin::surface {

class BottomDrop;
class SurfaceLink;

// A clipboard card's passage through the desktop's edge: one run that follows the card drag the link
// publishes (or the tab's placeholder pull before there is one), its green receipt once the desktop
// confirmed the card, and the burst where the card was let go. Nothing of it exists while the Clipboard
// tab is hidden. One concern of the surface. Main thread only.
class ClipboardSide {
public:
    static constexpr double kReceiptClose = TavrinConfirmation::kGreenReceiptClose;

    struct Parts {
        Scheduler& scheduler;
        SurfaceLink& link;
        BottomDrop& bottom;
        std::function<void()> stopHaptics;
        std::function<bool()> reduceMotion;
    };

    explicit ClipboardSide(Parts parts);

    // A value of the link's card drag (its motion or its published state).
    void update(const std::optional<link::ClipboardDrag>& drag);
    void updatePlayback(double pull, TavrinDirection direction, const std::optional<link::ClipboardDrag>& drag);
    // The tab's own pull for a card the link has no drag for yet; none when the card is away.
    void trackPlaceholder(std::optional<double> pull);
    // A card let go into the edge, at `origin` in surface coordinates.
    void release(QPointF origin);
    void tabVisibilityChanged(bool visible);
    // The scene went to the background.
    void clear();

    const std::optional<ClipboardPlayback>& playback() const { return playback_; }
    const std::optional<LightBurst>& burst() const { return burst_.get(); }

private:
    double now() const;
    void refreshTasks();
    std::optional<double> endsAt() const;
    Task<> removeAtEnd(std::optional<double> end, CancellationToken token);

    Parts parts_;
    std::optional<ClipboardPlayback> playback_;
    ExpiringBurst burst_;
    KeyedTask<std::optional<double>> endTask_;
};

} // namespace tavrin::surface
