#pragma once

#include "CubeArtwork.h"
#include "LinkCubeMac.h"
#include "PairingCubeFlows.h"
#include "PairingCubeSaver.h"
#include "PhoneCubeFlow.h"

namespace tavrin::app {

// The root's pairing cube, put together: the desktop link's try-out, the cube save and the two flows on
// one state, with the application's artwork. The root owns one for the life of the window and forwards
// the scene's cube calls to it. Everything in the environment outlives it. Main thread only.
class RootCube {
public:
    struct Environment {
        Scheduler& scheduler;
        RootSettings& settings;
        link::TavrinLink& mac;
        CubePhonePairing& phone;
        const CubeFlowConditions& conditions;
        Tabs& tabs;
        CubePhotoLibrary& photos;
        CubeFileLibrary& files;
        // The footer notice (text and system symbol) and the spoken announcements.
        std::function<void(const QString& text, const QString& symbol)> notify;
        std::function<void(const QString&)> announce;
    };

    explicit RootCube(Environment environment)
        : mac_(environment.mac),
          saver_({environment.scheduler, environment.settings, environment.photos, environment.files,
                  std::move(environment.notify)}),
          flows_({environment.scheduler, mac_, environment.phone, environment.conditions, environment.tabs, saver_,
                  kCubeArtwork, std::move(environment.announce)}),
          phone_(flows_, environment.scheduler) {}

    PairingCubeFlows& flows() { return flows_; }
    PhoneCubeFlow& phone() { return phone_; }
    PairingCubeSaver& saver() { return saver_; }

    // The scene became active with a save still owed (and no returned cube saving itself).
    void resumePendingSave() { detach(discard(saver_.save(kCubeArtwork))); }
    // The scene left the foreground or Photos access went.
    void cancelSave() { saver_.cancel(); }

private:
    static Task<> discard(Task<std::optional<SavedPairingCube>> save) { co_await std::move(save); }

    LinkCubeMac mac_;
    PairingCubeSaver saver_;
    PairingCubeFlows flows_;
    PhoneCubeFlow phone_;
};

} // namespace tavrin::app
