/*
 * Adapts a PhonePeerPairing and a PeerLink to the CubePhonePairing interface, so that the cube
 * flows work through virtual calls and need neither class. Both are only declared ahead here,
 * which is enough for the references it holds.
 */
#pragma once

#include "CubeFlowPorts.h"

namespace tavrin::pairing {
class PeerLink;
class PhonePeerPairing;
} // namespace tavrin::pairing

namespace tavrin::app {

// The phone pairing model and its link, as the cube flows drive them. Both outlive it.
class PeerCubePairing final : public CubePhonePairing {
public:
    PeerCubePairing(pairing::PhonePeerPairing& pairing, const pairing::PeerLink& link)
        : pairing_(pairing), link_(link) {}

    bool paired() const override;
    void preparePresentation() override;
    bool beginNearbyPairing(double height, const link::TavrinFilePreview::Pose& pose, double pull) override;
    bool completing() const override;
    std::optional<QByteArray> offeredID() const override;
    void updateOutgoingPreview(double pull, std::optional<link::TavrinFilePreview::Pose> pose) override;
    void dismissPresentation() override;
    void clearVisibleOffer() override;
    // This and the queries below return by value: the caller holds a snapshot, and has to ask
    // again to see a later change.
    std::vector<pairing::Offer> offers() const override;
    std::optional<pairing::HeldPreview> incomingPreview() const override;
    std::optional<pairing::CubeReceipt> receivedCube() const override;
    std::optional<QString> issue() const override;

private:
    pairing::PhonePeerPairing& pairing_;
    const pairing::PeerLink& link_;
};

} // namespace tavrin::app
