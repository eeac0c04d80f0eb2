#pragma once

#include "CubeFlowPorts.h"

namespace tavrin::link {
class TavrinLink;
}

namespace tavrin::app {

// The desktop link's pairing and cube try-out, as the cube flows drive them. The link outlives it.
class LinkCubeMac final : public CubeMacLink {
public:
    explicit LinkCubeMac(link::TavrinLink& link) : link_(link) {}

    bool paired() const override;
    const std::optional<link::PhoneTrial>& phoneTrial() const override;
    bool prepareTrial() override;
    void publishTrialMotion(double pull, double height, double fraction) override;
    bool sendTrial(double height) override;
    void cancelTrial() override;
    void updatePreview(std::optional<double> pull, double height, double fraction) override;
    void recordTrialAsset(const QString& assetID, const QUuid& trial) override;
    void finishTrial() override;

private:
    link::TavrinLink& link_;
};

} // namespace tavrin::app
