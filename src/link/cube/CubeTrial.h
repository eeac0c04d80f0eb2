#pragma once

#include "link/connection/LinkNetwork.h"
#include "link/cube/TrialRecords.h"
#include "link/pairing/PairingKey.h"
#include "platform/runtime/Scheduler.h"

#include <QObject>
#include <QUuid>
#include <memory>
#include <optional>

namespace tavrin::link {

class TavrinLink;

// The pairing cube's trial of one link: the hand-over of the cube to the peer and back, over the link's
// trial frames or, for a cube pairing, through a desktop cube session. It owns the published trial state
// and the throttled stream of drag samples (at most one per 1/30 s, never the same twice in a row).
//
// Held by TavrinLink, main thread only.
class CubeTrial final : public QObject {
    Q_OBJECT

public:
    static constexpr double kRestingPull = 0.32;
    static constexpr double kMotionInterval = 1.0 / 30.0;

    explicit CubeTrial(TavrinLink& link);
    ~CubeTrial() override;

    // Published state.
    const std::optional<PhoneTrial>& phoneTrial() const { return phoneTrial_; }
    const std::optional<MacTrial>& macTrial() const { return macTrial_; }
    // The cube's pull while it is on the peer: kRestingPull at rest, more while the peer drags it.
    const std::optional<double>& trialPull() const { return trialPull_; }
    bool trialDragActive() const { return trialDragActive_; }
    const std::optional<TrialEdgePose>& trialEdgePose() const { return trialEdgePose_; }

    // The finished trial kept in "finishedTrialState"; nothing when missing or unreadable.
    std::optional<PhoneTrial> completedPhoneTrial() const;
    // Remembers the photo asset a returned cube became.
    void recordTrialAsset(const QString& assetID, const QUuid& id);
    // Moves a returned trial to "finishedTrialState".
    void finishPhoneTrial();

    // Hands the cube to the peer (a fraction of the surface height); true when the hand-over started.
    bool sendPhoneTrial(double height);
    // A drag sample of the cube: its pull toward the tavrin and where it crosses the edge (height along
    // the edge, share of its width past it), nothing before it reaches the edge.
    struct EdgePosition {
        double height = 0;
        double fraction = 0;
    };
    void publishTrialMotion(double pull, std::optional<EdgePosition> position);
    // Desktop role: sends the cube it holds back to the phone, leaving at this fraction of the height.
    bool returnCube(double height);

    // Link internals (TavrinLink and the cube pairing).
    void updatePhoneTrial(std::optional<PhoneTrial> trial);
    void setPhoneTrial(std::optional<PhoneTrial> trial); // published, not persisted
    void setMacTrial(std::optional<MacTrial> trial);
    void updateTrialPull(std::optional<double> pull, bool dragging, std::optional<TrialEdgePose> edge);
    void resetTrialMotion();
    void resumePhoneTrial();
    void receiveTrial(const std::shared_ptr<LinkConnection>& connection, const PairingKey& key);
    void connectionEnded();
    // The pairing went away: no trial or pending return outlives it.
    void pairingRemoved();

Q_SIGNALS:
    void phoneTrialChanged();
    void macTrialChanged();
    void trialPullChanged();
    void trialDragActiveChanged();
    void trialEdgePoseChanged();

private:
    struct PendingReturn {
        QString peer;
        QUuid id;
        std::uint8_t height = 0;
    };
    struct SentMotion {
        TrialMotion sample;
        double time = 0;
    };

    double now() const;
    bool linkReadyForTrial() const;
    std::optional<QUuid> outgoingTrialID() const;
    void send(const TrialMessage& message, const std::shared_ptr<LinkConnection>& connection);
    void flushTrialMotion(const std::shared_ptr<LinkConnection>& connection);
    void flushMacCubeMotion();
    void handleTrial(const TrialMessage& message, const std::shared_ptr<LinkConnection>& connection,
                     const PairingKey& key);
    void handleAsPhone(const TrialMessage& message, const std::shared_ptr<LinkConnection>& connection,
                       const PairingKey& key);
    void handleAsMac(const TrialMessage& message, const std::shared_ptr<LinkConnection>& connection,
                     const PairingKey& key);
    void followPeerMotion(const TrialMotion& motion);

    TavrinLink& link_;

    std::optional<PhoneTrial> phoneTrial_;
    std::optional<MacTrial> macTrial_;
    std::optional<double> trialPull_;
    bool trialDragActive_ = false;
    std::optional<TrialEdgePose> trialEdgePose_;

    std::optional<QUuid> incomingTrialID_;
    std::optional<PendingReturn> pendingTrialReturn_;
    std::optional<SentMotion> lastTrialMotion_;
    std::optional<TrialMotion> queuedTrialMotion_;
    ScheduledWork pendingTrialMotion_;
};

} // namespace tavrin::link
