#pragma once

#include "UnlinkedEdge.h"
#include "models/Tabs.h"
#include "platform/animation/FrameClock.h"
#include "platform/haptics/HapticEngine.h"
#include "surface/FeedbackSink.h"
#include "surface/SurfaceHaptics.h"
#include "surface/SurfaceModel.h"
#include "surface/TavrinHaptics.h"
#include "surface/TavrinSurfaceLink.h"
#include "surface/ui/SurfaceView.h"
#include "ui/Environment.h"

#include <memory>
#include <optional>

namespace tavrin::app {

class RootState;
class TabsView;

// What both edge surfaces take from the tabs: whether the selected tab is on screen, whether the tab
// that receives is the one on screen (or none receives), and the header's bottom edge the light keeps
// below (none while a pairing view covers the tabs or the photo viewer is open).
struct SurfaceInputs {
    bool tabReady = false;
    bool incomingTabReady = true;
    std::optional<double> headerBottom;

    bool operator==(const SurfaceInputs&) const = default;
};
SurfaceInputs surfaceInputs(const Tabs& tabs, bool pairingCovers, double headerBottom);

// The workspace's two edge surfaces: the desktop's on the left edge over the root's desktop link, and
// the other phone's on the right edge over the root's phone-peer link (without one, over the unlinked
// stand-ins: that edge is then never paired). Each is a surface model with its view on the window's frame clock and
// a haptic driver of its own on the one device. The root hears what they report (a reception's tab, the incoming
// light), and they follow the tabs, the header and the window's environment; once the tabs hold no
// arrival, an arrival a surface still holds its receipt open for lands. Each new clipboard notice
// of the desktop link is felt through the same haptics, once. Main thread only; the
// root, the tabs' view, the environment and the haptic device must outlive it.
class WorkspaceSurfaces {
public:
    WorkspaceSurfaces(RootState& root, TabsView& tabsView, ui::Environment& environment,
                      haptics::HapticDevice& haptics, animation::FrameClock& frames);
    ~WorkspaceSurfaces();
    WorkspaceSurfaces(const WorkspaceSurfaces&) = delete;
    WorkspaceSurfaces& operator=(const WorkspaceSurfaces&) = delete;

    animation::FrameClock& frames() { return frames_; }
    surface::SurfaceView& macView() { return macView_; }
    surface::SurfaceView& phoneView() { return phoneView_; }
    surface::SurfaceModel& macModel() { return macModel_; }
    surface::SurfaceModel& phoneModel() { return phoneModel_; }

    // Until the tabs draw their landings: arrivals a tab took land on their edge at once, that edge's
    // green receipt showing from the first landing's start and closing after the last one's.
    void landAtOnce(const std::vector<link::PreviewArrival>& arrivals);

private:
    surface::SurfaceLink& phoneSurfaceLink();
    outgoing::OutgoingLink& phoneQueueLink();
    void report(surface::SurfaceModel& model, bool phoneEdge);
    void followTabs();
    void feelClipboardNotice();

    RootState& root_;
    TabsView& tabsView_;
    std::optional<SurfaceInputs> applied_;
    // The clipboard notice last felt.
    std::optional<QUuid> feltNotice_;
    animation::FrameClock& frames_;
    // Each edge drives its own haptics: one driver follows one gesture at a time.
    surface::TavrinHaptics macDriver_;
    surface::TavrinHaptics phoneDriver_;
    surface::DriverHaptics macHaptics_;
    surface::DriverHaptics phoneHaptics_;
    surface::HapticFeedbackSink feedback_;
    surface::TavrinSurfaceLink macLink_;
    // The phone edge's link: over the phone-peer link when the root has one, else unlinked.
    std::unique_ptr<surface::TavrinSurfaceLink> phoneLink_;
    UnlinkedSurfaceLink unlinkedPhone_;
    UnlinkedOutgoingLink unlinkedPhoneQueue_;
    surface::SurfaceModel macModel_;
    surface::SurfaceModel phoneModel_;
    surface::SurfaceView macView_;
    surface::SurfaceView phoneView_;
};

} // namespace tavrin::app
