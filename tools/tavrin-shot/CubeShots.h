#pragma once

#include "cube/CubeScreenRoot.h"
#include "cube/ui/PairingCubeScreen.h"
#include "platform/animation/FrameClock.h"
#include "platform/runtime/Scheduler.h"
#include "ui/Environment.h"
#include "ui/ScreenShooter.h"

namespace tavrin::shot {

// The root as the cube screen sees it in a shot: both sides unpaired, the desktop's side not offered in
// the phone pairing setup, and a try-out, desktops and a live edge pose as the state sets them. It hands
// nothing on, and keeps the desktops chosen on it.
class ShotCubeRoot final : public cube::CubeScreenRoot {
public:
    bool takes(preview::PairingCubeSide side) const override {
        return side == preview::PairingCubeSide::Phone || !phoneSetup;
    }
    std::optional<link::PhoneTrial> phoneTrial() const override { return trial; }
    std::optional<link::TrialEdgePose> trialEdgePose() const override { return edge; }
    std::vector<link::MacCubeTarget> macCubeTargets() const override { return targets; }
    std::optional<QString> macCubeIssue() const override { return issue; }
    void selectMacCubeTarget(const QUuid& id) override { selected.push_back(id); }
    bool connect(preview::PairingCubeSide, const link::TavrinFilePreview::Pose&, double) override;
    void warmDiscovery() override {}
    void trackPreview(std::optional<preview::PairingCubeSide>, double,
                      std::optional<link::TavrinFilePreview::Pose>) override {}
    void dismiss() override {}
    bool macCubeInFlight() const override { return false; }
    void startMacFlight(const link::PhoneTrial&, QPointF, double, double, QRectF) override {}
    Task<> landReturnedCube(link::PhoneTrial, std::optional<QString>, double, CancellationToken) override;

    std::optional<link::PhoneTrial> trial;
    std::optional<link::TrialEdgePose> edge;
    std::vector<link::MacCubeTarget> targets;
    std::optional<QString> issue;
    bool phoneSetup = false;
    std::vector<QUuid> selected;
};

// Puts a presented cube screen on `scheduler` into the named state `state` (see CubeModels::states()).
// `setPull`, where given, sets the pull the edges' zones answer: past the drop for a release.
void prepareCubeScreen(cube::PairingCubeScreen& screen, ManualScheduler& scheduler, ShotCubeRoot& root,
                       QSizeF size, const QString& state, const std::function<void(double)>& setPull = {});

// The pairing cube screen in a named state, on a clock of its own. The edges' zones answer the same pull
// wherever the finger is: half way, or past the drop for a release.
struct CubeModels {
    CubeModels(ui::Environment& environment, QSizeF size);

    // rest, held, pulled-mac, pulled-phone, committed, chooser, waiting, returning, hint-midway, issue,
    // chooser-many.
    void prepare(const QString& state);
    ui::ShotRequest request(double scale) const;

    static const QStringList& states();

    ui::Environment& environment;
    QSizeF size;
    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    ShotCubeRoot root;
    double pull = 0.5;
    cube::PairingCubeScreen screen;
};

} // namespace tavrin::shot
