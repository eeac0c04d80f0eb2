#pragma once

#include "link/cube/MacCubeCandidate.h"
#include "link/cube/TrialRecords.h"
#include "link/presence/TavrinFilePreview.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/Cancellation.h"
#include "preview/PairingCubeFlights.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace tavrin::cube {

// What the pairing cube screen reads of the root and its links, and what it hands back to them.
class CubeScreenRoot {
public:
    virtual ~CubeScreenRoot() = default;

    // The cube may go to the side: its link holds no pairing, and the setup was opened for that side.
    virtual bool takes(preview::PairingCubeSide side) const = 0;
    // The desktop link's try-out, with the live pose of the cube while the desktop drags it back.
    virtual std::optional<link::PhoneTrial> phoneTrial() const = 0;
    virtual std::optional<link::TrialEdgePose> trialEdgePose() const = 0;
    // The nearby desktops to choose from (empty unless the user has to choose) and the hand-over's problem.
    virtual std::vector<link::MacCubeTarget> macCubeTargets() const = 0;
    virtual std::optional<QString> macCubeIssue() const = 0;
    virtual void selectMacCubeTarget(const QUuid& id) = 0;

    virtual bool connect(preview::PairingCubeSide side, const link::TavrinFilePreview::Pose& pose, double pull) = 0;
    virtual void warmDiscovery() = 0;
    virtual void trackPreview(std::optional<preview::PairingCubeSide> side, double pull,
                              std::optional<link::TavrinFilePreview::Pose> pose) = 0;
    virtual void dismiss() = 0;

    // The root draws a cube flying in from the desktop.
    virtual bool macCubeInFlight() const = 0;
    // Starts that flight: from `center` (window coordinates), `width` wide, tilted `angle` degrees.
    virtual void startMacFlight(const link::PhoneTrial& trial, QPointF center, double width, double angle,
                                QRectF screen) = 0;
    // Saves the returned cube and lands it in its tab.
    virtual Task<> landReturnedCube(link::PhoneTrial trial, std::optional<QString> artwork, double aspect,
                                    CancellationToken token) = 0;
};

} // namespace tavrin::cube
