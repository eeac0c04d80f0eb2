/*
 * Stands in for the link and the haptics behind the surface, so a test can script what the surface
 * reads and inspect what it asks for. Queries on the link return public fields that the test sets,
 * while requests only append a line of text to calls. The two sides are not connected: logging a
 * request changes no published value. Tests compare the whole log, so the order and the exact
 * wording of its entries matter.
 */
#pragma once

#include "surface/SurfaceHaptics.h"
#include "surface/SurfaceLink.h"

#include <string>
#include <vector>

namespace tavrin::surface {

// A link whose published values a test sets; it logs what the surface asks of it.
class FakeSurfaceLink final : public SurfaceLink {
public:
    bool isTransferring() const override { return transferring; }
    void setTavrinPull(std::optional<double> pull) override { calls.push_back("pull " + text(pull)); }
    // Only logs. A test that wants isTransferring to be true must set transferring itself.
    void setPreparingLocalTransfer(bool preparing) override {
        calls.push_back(preparing ? "preparing" : "prepared");
    }
    void releaseFilePreview(double time) override { calls.push_back("release " + text(time)); }
    void finishFilePreview(std::optional<double> time) override { calls.push_back("finish " + text(time)); }
    void abortOutgoingBatch() override { calls.push_back("abort"); }

    std::optional<double> remoteTavrinPull() const override { return remotePull; }
    std::optional<double> trialPull() const override { return peerTrialPull; }
    bool trialDragActive() const override { return peerDragsCube; }
    std::optional<link::PhoneTrial> phoneTrial() const override { return trial; }
    void publishTrialMotion(double pull, std::optional<TrialEdgePosition> position) override {
        // Logs the pull alone when there is no position, otherwise adds height and fraction, as in
        // "trial 0.500000 at 300.000000/0.250000".
        calls.push_back("trial " + text(pull) +
                        (position ? " at " + text(position->height) + "/" + text(position->fraction) : ""));
    }
    bool clipboardTabVisible() const override { return clipboardVisible; }
    std::optional<link::ClipboardDrag> clipboardDrag() const override { return drag; }
    double clockOffset() const override { return offset; }

    // std::to_string prints six decimals, so 0.5 becomes "0.500000" and values that differ only
    // beyond the sixth decimal look equal in the log.
    static std::string text(std::optional<double> value) { return value ? std::to_string(*value) : "none"; }

    bool transferring = false;
    std::optional<double> remotePull;
    std::optional<double> peerTrialPull;
    bool peerDragsCube = false;
    std::optional<link::PhoneTrial> trial;
    bool clipboardVisible = false;
    std::optional<link::ClipboardDrag> drag;
    double offset = 0;
    std::vector<std::string> calls;
};

// Haptics that keep what the surface asked of them.
class RecordingHaptics final : public SurfaceHaptics {
public:
    // One recorded update call; the fields are filled by position, so their order must match the
    // braces in update below.
    struct Update {
        float pull;
        bool inside;
        std::optional<double> tracking;
        std::optional<float> fileProximity;
        double at;
    };

    bool supportsHaptics() const override { return supported; }
    void lift() override { ++lifts; }
    void warmUp() override { ++warmUps; }
    // The second float is left unnamed and is not recorded, so a test cannot check it through
    // updates.
    void update(float pull, float, bool insideDropZone, std::optional<double> tracking,
                std::optional<float> fileProximity, double at) override {
        updates.push_back({pull, insideDropZone, tracking, fileProximity, at});
    }
    void stop() override { ++stops; }

    bool supported = true;
    int lifts = 0;
    int warmUps = 0;
    int stops = 0;
    std::vector<Update> updates;
};

} // namespace tavrin::surface
