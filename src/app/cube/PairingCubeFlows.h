#pragma once

#include "CubeFlowPorts.h"
#include "CubeFlowState.h"
#include "PairingCubeSaver.h"
#include "link/transfer/PreviewArrival.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/Scheduler.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

namespace tavrin::app {

class Tabs;

// A saved cube as the tab it lands in takes it, with the words spoken for it.
struct CubeLanding {
    link::PreviewArrival arrival;
    QString text;
};
CubeLanding cubeLanding(const SavedPairingCube& saved, const QUuid& id, const link::TavrinFilePreview::Pose& pose,
                        double startsAt, const QString& artwork, link::TavrinFilePreview::Edge edge);

// What the root does between the cube screen, the desktop's try-out and the tabs: when the cube screen
// shows, what a drop on either side starts, how the held cube is mirrored to the device on that side,
// how pairing setup closes, and how a cube the desktop sends back flies in, is saved and lands in a tab.
// The phone-to-phone half is PhoneCubeFlow, on the same state. Main thread only.
class PairingCubeFlows {
public:
    struct Environment {
        Scheduler& scheduler;
        CubeMacLink& mac;
        CubePhonePairing& phone;
        const CubeFlowConditions& conditions;
        Tabs& tabs;
        PairingCubeSaver& saver;
        // The cube artwork, when the application has it; without a loadable picture no flight starts.
        std::optional<QString> cubeArtwork;
        std::function<void(const QString&)> announce;
    };

    explicit PairingCubeFlows(Environment environment);

    void presentPairingCube();
    // The phone pairing setup: the cube screen for another phone only, while no phone is paired.
    void presentPhonePairingSetup();
    // The cube screen for this setup, unless it shows already or cannot (Photos unusable, the phone
    // pairing view open, both peers paired).
    void showCubeScreen(PairingSetup setup);
    // The cube screen takes the cube toward this side: its link holds no pairing and the setup is for it.
    bool cubeScreenTakes(PairingCubeSide side) const;
    // The cube was released over a side; whether that side took it. A cube lifted from a tab brings its
    // source, which the phone side parks while its view is open.
    bool connectWithCube(PairingCubeSide side, const link::TavrinFilePreview::Pose& pose, double pull,
                         std::optional<PairingCubeDragSource> source);
    // The held cube moved: mirrored to the device on that side, cleared on the other.
    void trackPairingCubePreview(std::optional<PairingCubeSide> side, double pull,
                                 std::optional<link::TavrinFilePreview::Pose> pose);
    // Closes pairing setup one step.
    void closePairing();
    // The cube screen saw the desktop send the cube back: its flight to the parking spot of `bounds`.
    void startMacFlight(const link::PhoneTrial& trial, QPointF center, double width, double angle, QRectF bounds);
    // The cube view hands over the cube the desktop sent back: saved, then landed in its tab; the try-out
    // is finished on every way out while it is still this one.
    Task<> landReturnedCube(link::PhoneTrial trial, std::optional<QString> artwork, double aspect,
                            CancellationToken token = {});

    // The flight of the cube on its way in, which the tabs' cards follow once its arrival reaches them.
    std::optional<PairingCubeFlight> incomingFlight() const;
    // The visible tab draws the incoming cube itself, so the flying one must not.
    bool galleryShowsIncomingPairingCube() const;
    // The incoming cube still waits among the arrivals.
    bool pairingCubeInArrivalQueue() const;
    // The observation of the arrival lists: the incoming cube is cleared once its arrival left them.
    void arrivalsChanged();
    // The desktop link completed a pairing: one that rode on the cube owes the cube's save.
    void pairingCompleted();
    // The try-out's stage changed: one back at ready ends the flight of a cube from the desktop.
    void trialStageChanged();

    const CubeFlowState& state() const { return state_; }
    CubeFlowState& state() { return state_; }
    const std::optional<QString>& cubeArtwork() const { return env_.cubeArtwork; }
    bool hasCubeImage() const { return hasCubeImage_; }
    const Environment& environment() const { return env_; }

    // A flight of the cube artwork from `center`, parking in `bounds`, starting now.
    PairingCubeFlight flightFrom(QPointF center, double width, double angle, QRectF bounds) const;
    // The tab that can hold a saved cube: Files when Photos is refused.
    void selectCubeTab();
    // Hands a saved cube to its tab and says where it went.
    void land(const CubeLanding& landing);
    void changed();

    std::function<void()> onChanged;

private:
    bool photosUsable() const;
    bool isCurrentTrial(const QUuid& id) const;
    bool connectToMac(const link::TavrinFilePreview::Pose& pose);
    bool connectToPhone(const link::TavrinFilePreview::Pose& pose, double pull,
                        std::optional<PairingCubeDragSource> source);

    Environment env_;
    bool hasCubeImage_ = false;
    // The flight whose arrival the lists held when they last changed.
    std::optional<QUuid> queuedFlight_;
    CubeFlowState state_;
};

} // namespace tavrin::app
