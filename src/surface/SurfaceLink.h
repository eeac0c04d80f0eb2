#pragma once

#include "link/clipboard/ClipboardMessage.h"
#include "link/cube/TrialRecords.h"
#include "surface/SideSend.h"

#include <optional>

namespace tavrin::surface {

// The cube's place on the edge while it is dragged into it: its height on the edge (0 top ... 1 bottom)
// and how far its centre has passed the edge, in cube widths.
struct TrialEdgePosition {
    double height = 0;
    double fraction = 0;
    bool operator==(const TrialEdgePosition&) const = default;
};

// Everything a surface reads of the link of its edge and asks of it, beyond the send. The link's events
// reach the surface through SurfaceModel's reaction methods (TavrinSurfaceLink connects them). Main
// thread only.
class SurfaceLink : public SideSendLink {
public:
    // The peer's side pull, none while it pulls nothing.
    virtual std::optional<double> remoteTavrinPull() const = 0;
    // The peer's pull of the pairing cube toward this device.
    virtual std::optional<double> trialPull() const = 0;
    virtual bool trialDragActive() const = 0;
    virtual std::optional<link::PhoneTrial> phoneTrial() const = 0;
    virtual void publishTrialMotion(double pull, std::optional<TrialEdgePosition> position) = 0;
    virtual bool clipboardTabVisible() const = 0;
    virtual std::optional<link::ClipboardDrag> clipboardDrag() const = 0;
    // Seconds to add to local media time for the peer's clock.
    virtual double clockOffset() const = 0;
};

} // namespace tavrin::surface
