#pragma once

#include "CardsShots.h"
#include "ClipboardShots.h"
#include "CubeShots.h"
#include "DemoShots.h"
#include "EdgeShots.h"
#include "FilesShots.h"
#include "GalleryShots.h"
#include "PhoneCubeShots.h"
#include "ShareShots.h"
#include "WorkspaceShots.h"
#include "surface/ui/TavrinRipple.h"
#include "ui/DeviceProfile.h"
#include "ui/Environment.h"
#include "ui/ScreenShooter.h"

#include <QString>
#include <functional>
#include <vector>

namespace tavrin::shot {

// The models a screen is shown with; a named state sets them up.
struct ShotModels {
    ui::Environment environment;
    ui::DeviceProfile device{ui::PhoneProfile::midSizePhone()};
    EdgeModels edge;
    WorkspaceModels workspace;
    std::unique_ptr<ClipboardModels> clipboard;
    std::unique_ptr<CubeModels> cube;
    std::unique_ptr<DemoModels> demo;
    std::unique_ptr<PhoneCubeModels> phoneCube;
    GalleryModels gallery;
    FilesModels files;
    // The transfer cards on their own, or over the Photos tab.
    std::unique_ptr<CardsScene> cards;
    // The share tool's sheet.
    std::unique_ptr<ShareScene> share;
    // The desktop edge's ripple the tabs' content refracts by; dark unless a state lights it.
    surface::TavrinRippleState ripple;
};

struct NamedShot {
    QString screen;
    QString state;
    std::function<void(ShotModels&)> prepare;
};

// Every screen and state the tool can render.
const std::vector<NamedShot>& namedShots();

// The request for a named shot over its models, at a scale.
ui::ShotRequest requestFor(const NamedShot& shot, ShotModels& models, double scale);

} // namespace tavrin::shot
