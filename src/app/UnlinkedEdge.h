#pragma once

#include "outgoing/OutgoingLink.h"
#include "surface/SurfaceLink.h"

namespace tavrin::app {

// An edge's link where there is no link behind it (the phone edge of a root given no link to another
// phone): nothing is published, nothing is transferring, and what the surface tells it goes
// nowhere.
class UnlinkedSurfaceLink final : public surface::SurfaceLink {
public:
    bool isTransferring() const override { return false; }
    void setTavrinPull(std::optional<double>) override {}
    void setPreparingLocalTransfer(bool) override {}
    void releaseFilePreview(double) override {}
    void finishFilePreview(std::optional<double>) override {}
    void abortOutgoingBatch() override {}
    std::optional<double> remoteTavrinPull() const override { return std::nullopt; }
    std::optional<double> trialPull() const override { return std::nullopt; }
    bool trialDragActive() const override { return false; }
    std::optional<link::PhoneTrial> phoneTrial() const override { return std::nullopt; }
    void publishTrialMotion(double, std::optional<surface::TrialEdgePosition>) override {}
    bool clipboardTabVisible() const override { return false; }
    std::optional<link::ClipboardDrag> clipboardDrag() const override { return std::nullopt; }
    double clockOffset() const override { return 0; }
};

// The same missing link as the queue sees it: never paired, so no job is sent to it. A stand-in that
// is paired but never sends (the screenshots' desk) overrides the two answers about pairing.
class UnlinkedOutgoingLink : public outgoing::OutgoingLink {
public:
    link::Status status() const override { return link::Status::Unpaired; }
    bool isTransferring() const override { return false; }
    std::optional<QString> pairedServiceName() const override { return std::nullopt; }
    Observation observe(std::function<void()>) override { return {}; }
    bool canPreviewFiles() const override { return false; }
    std::optional<QUuid> localFilePreviewID() const override { return std::nullopt; }
    void trackFilePreview(const QUuid&, const link::TavrinFilePreview::Pose&) override {}
    void setFilePreviewImage(const std::optional<QByteArray>&, const QUuid&) override {}
    void setFilePreviewItems(const std::vector<link::TavrinFilePreview::Item>&, const QUuid&,
                             std::optional<bool>) override {}
    void setFilePreviewItemImage(const std::optional<QByteArray>&, const QUuid&, const QUuid&, bool) override {}
    void clearFilePreview(bool) override {}
};

} // namespace tavrin::app
