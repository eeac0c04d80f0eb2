#pragma once

#include "ui/Environment.h"
#include "ui/ScreenShooter.h"

#include <QString>
#include <memory>

namespace tavrin::shot {

// What the Files tab shows in a shot.
struct FilesScene {
    // Files of each kind (images, a PDF, texts, a video) in the library; 0: the empty library.
    int files = 8;
    bool dark = false;
    // A lead file and this many more lifted and held over the grid.
    int lifted = 0;
    // This many files before the newest picked by Ctrl-clicks for the next stack.
    int picked = 0;
    // Files burned, their Unburn control up.
    int burned = 0;
    // The file of this name open in the tab's preview.
    QString previewed;
    // The newest file is the pairing cube, held into the right edge toward a phone not paired yet, which
    // did not take it: it flies back into its cell, halfway there.
    bool cubeReturning = false;
};

// The Files tab over a real file library in a temporary folder, with real thumbnails.
class FilesModels {
public:
    FilesModels();
    ~FilesModels();
    FilesModels(const FilesModels&) = delete;
    FilesModels& operator=(const FilesModels&) = delete;

    FilesScene scene;

    // Runs until the grid is laid out and its first screenful of thumbnails is ready.
    ui::ShotRequest request(ui::Environment& environment, double scale);
    // Where the returning cube is drawn now, in the window; empty while none returns.
    QRectF returningCube() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace tavrin::shot
