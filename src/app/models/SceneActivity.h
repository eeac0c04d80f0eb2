#pragma once

#include "ui/Environment.h"

#include <QString>
#include <optional>

namespace tavrin::idletimer {
class IdleTimer;
}

namespace tavrin::app {

class FileNotices;
class RootSettings;
class SharedTheme;
class Tabs;

// What the scene's activity starts, stops and asks of the root's other parts.
class SceneServices {
public:
    virtual ~SceneServices() = default;

    virtual void setLinksActive(bool active) = 0; // both links
    virtual void setMacCubeDiscoveryActive(bool active) = 0;
    virtual void setPhoneDiscoveryActive(bool active, bool announcesWithdrawal) = 0;
    // The outgoing queue: cancel the sends of both links; interrupt a running send; after the
    // background, take up the queue again.
    virtual void cancelAllSends() = 0;
    virtual void interruptRunningSend() = 0;
    virtual void resumeSends() = 0;
    virtual void cancelCubeSave() = 0;
    virtual void resumeCubeSave() = 0;
    virtual void presentPairingCube() = 0;
    virtual void dismissPhonePairing() = 0;
    // Drops the pairing cube arriving from a peer and the incoming light of both surfaces.
    virtual void clearIncoming() = 0;
    // Closes the pairing cube screen and the camera, dropping what the camera took.
    virtual void closeCubeAndCamera() = 0;

    virtual bool eitherLinkPaired() const = 0;
    virtual std::optional<QString> completedTrialReturnAssetID() const = 0;
    virtual bool macTrialReturned() const = 0;
    // A link transfers, a cube try-out runs or the iPhone pairing view is open.
    virtual bool somethingMoves() const = 0;
};

// The one place that follows the scene phase and the Photos permission: links follow the phase,
// discovery and the queue follow use (Photos usable and not in the background), withdrawn Photos
// access resets the screens, and the screen stays awake only while something moves in the foreground.
// Main thread only.
class SceneActivity {
public:
    using Phase = ui::Environment::ScenePhase;

    SceneActivity(SceneServices& services, Tabs& tabs, FileNotices& notices, RootSettings& settings,
                  SharedTheme& sharedTheme, idletimer::IdleTimer& idleTimer)
        : services_(services), tabs_(tabs), notices_(notices), settings_(settings), sharedTheme_(sharedTheme),
          idleTimer_(idleTimer) {}

    void update(Phase phase, bool photosUsable);
    void refreshIdleTimer(Phase phase, bool photosUsable);

private:
    SceneServices& services_;
    Tabs& tabs_;
    FileNotices& notices_;
    RootSettings& settings_;
    SharedTheme& sharedTheme_;
    idletimer::IdleTimer& idleTimer_;
};

} // namespace tavrin::app
