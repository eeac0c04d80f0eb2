#pragma once

#include "link/core/TavrinLink.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Scheduler.h"

#include <QString>
#include <functional>
#include <optional>

namespace tavrin::peer {

// Streams a synthetic drag to the peer: a card with a picture, named as the picture's file, slides along
// the screen edge for a second at 100 samples a second (the link throttles what goes out), is released
// and ends 0.6 s later; nothing is sent.
class DragStreamer {
public:
    using Say = std::function<void(const QString&)>;

    DragStreamer(link::TavrinLink& link, Scheduler& scheduler, Say say);

    // Ignored, with a line saying so, while a drag is under way or when the peer takes no previews.
    void stream(const QString& imagePath);

    // The pose of the synthetic drag at progress 0...1.
    static link::TavrinFilePreview::Pose poseAt(double progress, double aspect);

private:
    void step();

    link::TavrinLink& link_;
    Scheduler& scheduler_;
    Say say_;
    QUuid drag_;
    double aspect_ = 1;
    int sample_ = 0;
    ScheduledWork timer_;
};

// Prints the peer's drags as they arrive: the first pose, picture, item list, release and end.
class PreviewPrinter {
public:
    PreviewPrinter(link::TavrinLink& link, DragStreamer::Say say);

private:
    void print();

    link::TavrinLink& link_;
    DragStreamer::Say say_;
    std::optional<link::TavrinFilePreview> last_;
};

} // namespace tavrin::peer
