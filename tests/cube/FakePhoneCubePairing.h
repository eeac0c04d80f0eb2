/*
 * Stands in for the pairing model behind the phone cube's view: tests set the inherited table and
 * the answers, then read back what the view asked for. Pull calls also keep the table's current
 * pull in step, while other requests are only recorded and answered. Helper functions build the
 * offers that fill the table.
 */
#pragma once

#include "cube/PhoneCubeGeometry.h"
#include "cube/PhoneCubePairing.h"
#include "platform/crypto/X25519PrivateKey.h"

#include <memory>

#include <string>
#include <vector>

namespace tavrin::cube {

// The pairing model as a table the tests set, recording what the view asks of it.
struct FakePairing final : PhoneCubeTable {
    using Offer = pairing::Offer;

    std::optional<QByteArray> visible;
    // Kept apart from the call list, so the many values of one pull do not clutter a comparison of
    // calls.
    std::vector<double> trackedPulls;
    std::vector<std::string> calls;
    bool accepts = true;
    bool declines = true;
    bool takesChoice = true;
    std::optional<link::TavrinFilePreview::Pose> acceptedPose;

    void setVisibleOffer(std::optional<QByteArray> key) override { visible = std::move(key); }
    bool beginIncomingPull(const Offer& offer) override {
        calls.push_back("begin pull");
        // Set here because the view reads its state from the table; cancelling clears it again.
        pulling = offer;
        return true;
    }
    void trackIncomingPull(double value) override { trackedPulls.push_back(value); }
    void cancelIncomingPull() override {
        calls.push_back("cancel pull");
        pulling.reset();
    }
    bool accept(const Offer&, std::optional<link::TavrinFilePreview::Pose> pose) override {
        calls.push_back("accept");
        acceptedPose = pose;
        return accepts;
    }
    bool decline(const Offer&) override {
        calls.push_back("decline");
        return declines;
    }
    void withdrawOffer(const std::optional<QByteArray>&) override { calls.push_back("withdraw"); }
    bool chooseNearbyPhone(const pairing::NearbyPhone& phone) override {
        calls.push_back("choose " + phone.name.toStdString());
        return takesChoice;
    }
};

inline pairing::Offer offer(const QString& name, char key, std::optional<Pose> pose = std::nullopt) {
    pairing::Offer made;
    made.record.name = name;
    // 32 bytes, the length of an X25519 key, all of one character: offers made with different
    // characters have different keys.
    made.record.key = QByteArray(32, key);
    made.record.height = 0.5;
    made.record.pose = pose;
    made.record.pull = 0.84;
    made.record.supportsLivePull = true;
    made.expiresAt = 1e12;
    return made;
}

inline pairing::ParkedOffer parkedOffer() {
    auto key = crypto::X25519PrivateKey::generate();
    // The generated key is moved into shared, read-only ownership, so copies of the parked offer
    // share one key.
    return pairing::ParkedOffer{QStringLiteral("service"), std::make_shared<const crypto::X25519PrivateKey>(std::move(*key)), 0.4,
                                std::nullopt, 0.84, 0};
}

} // namespace tavrin::cube
