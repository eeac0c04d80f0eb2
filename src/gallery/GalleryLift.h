#pragma once

#include "platform/photostore/PhotoTypes.h"

#include <QString>
#include <optional>
#include <vector>

namespace tavrin::gallery {

// What the Photos tab reads of the photo lift: the lift itself belongs to the lift's own code.
struct GalleryLift {
    enum class Stage { Touching, Held, Burning, ConfirmingDeletion, Returning, Departing };

    // The lead photo's local identifier and media type.
    QString asset;
    photostore::MediaType mediaType = photostore::MediaType::Image;
    // The photos stacked under it, in stack order.
    struct Stacked {
        QString asset;
        photostore::MediaType mediaType = photostore::MediaType::Image;
    };
    std::vector<Stacked> stack;
    Stage stage = Stage::Touching;
    bool landed = false;
    // The lift flies back into the viewer.
    bool dismissalFlight = false;

    bool burning() const { return stage == Stage::Burning || stage == Stage::ConfirmingDeletion; }
    // The lead photo and the stacked ones, while the lift has not landed.
    std::vector<QString> liftedAssets() const;
};

// More photos may join the lift: it is still touching or held.
bool canAddToStack(const std::optional<GalleryLift>& lift);

// The grid shows through while a lift that began in the viewer is on screen.
bool revealsGridForLift(bool viewerOpen, const std::optional<GalleryLift>& lift, bool viewerDismissing);

// The camera row in the footer: the button waits while a lift is shown over the grid or a capture is
// saved; the row takes touches only while no viewer is open, and is read by assistive technologies
// unless a viewer covers the grid.
struct CameraRowLook {
    bool enabled = true;
    bool touchable = true;
    bool accessible = true;
    bool operator==(const CameraRowLook&) const = default;
};
CameraRowLook cameraRowLook(bool viewerOpen, const std::optional<GalleryLift>& lift, bool viewerDismissing,
                            bool savingCapture);

// The title of the bottom burn prompt: "Drop to Burn Photo", "Drop to Burn Video", or the count with
// " Photos", " Videos" or, for a mixed stack, " Items".
QString burnPrompt(const GalleryLift& lift);

// The corner radius of the viewer layer: the screen's largest corner radius, 55 points when it reports
// none.
double windowCornerRadius(const std::vector<double>& screenCornerRadii);

} // namespace tavrin::gallery
