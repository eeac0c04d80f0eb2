#pragma once

#include "surface/SurfaceLink.h"

namespace tavrin::link {
class TavrinLink;
}

namespace tavrin::surface {

class SurfaceModel;

// A TavrinLink as the surface of its edge sees it, and the wiring of the link's events to that
// surface's reactions. The link must outlive this object, and this object the surface it feeds.
class TavrinSurfaceLink final : public SurfaceLink {
public:
    explicit TavrinSurfaceLink(link::TavrinLink& link) : link_(link) {}

    bool isTransferring() const override;
    void setTavrinPull(std::optional<double> pull) override;
    void setPreparingLocalTransfer(bool preparing) override;
    void releaseFilePreview(double time) override;
    void finishFilePreview(std::optional<double> time) override;
    void abortOutgoingBatch() override;

    std::optional<double> remoteTavrinPull() const override;
    std::optional<double> trialPull() const override;
    bool trialDragActive() const override;
    std::optional<link::PhoneTrial> phoneTrial() const override;
    void publishTrialMotion(double pull, std::optional<TrialEdgePosition> position) override;
    bool clipboardTabVisible() const override;
    std::optional<link::ClipboardDrag> clipboardDrag() const override;
    double clockOffset() const override;

    // Forwards the link's published changes and events to the surface; the connections end with it.
    void connect(SurfaceModel& surface);

private:
    link::TavrinLink& link_;
};

} // namespace tavrin::surface
