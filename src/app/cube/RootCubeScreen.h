#pragma once

#include "cube/CubeScreenRoot.h"

namespace tavrin::app {

class RootState;

// The root and its links as the pairing cube screen sees them: the desktop link's try-out, chooser and
// pairing, the other phone's pairing, and the root's cube flows. The root outlives it. Main thread only.
class RootCubeScreen final : public cube::CubeScreenRoot {
public:
    explicit RootCubeScreen(RootState& root) : root_(root) {}

    bool takes(preview::PairingCubeSide side) const override;
    std::optional<link::PhoneTrial> phoneTrial() const override;
    std::optional<link::TrialEdgePose> trialEdgePose() const override;
    std::vector<link::MacCubeTarget> macCubeTargets() const override;
    std::optional<QString> macCubeIssue() const override;
    void selectMacCubeTarget(const QUuid& id) override;
    bool connect(preview::PairingCubeSide side, const link::TavrinFilePreview::Pose& pose, double pull) override;
    void warmDiscovery() override;
    void trackPreview(std::optional<preview::PairingCubeSide> side, double pull,
                      std::optional<link::TavrinFilePreview::Pose> pose) override;
    void dismiss() override;
    bool macCubeInFlight() const override;
    void startMacFlight(const link::PhoneTrial& trial, QPointF center, double width, double angle,
                        QRectF screen) override;
    Task<> landReturnedCube(link::PhoneTrial trial, std::optional<QString> artwork, double aspect,
                            CancellationToken token) override;

private:
    RootState& root_;
};

} // namespace tavrin::app
