#pragma once

// The Files tab as the application puts it together, in a phone-sized window of its own, for the
// benchmarks of the Files grid.

#include "DeskRoute.h"
#include "ScreenRuntime.h"
#include "files/TavrinFileLibrary.h"
#include "files/thumbnails/ThumbnailProvider.h"
#include "files/thumbnails/ThumbnailRenderer.h"
#include "filestab/FileBatchSend.h"
#include "filestab/FilePreviewReader.h"
#include "filestab/FilesGrid.h"
#include "filestab/FilesLibrary.h"
#include "filestab/FilesScreen.h"
#include "lift/LiftLink.h"
#include "lift/WorkerPreviewEncoder.h"
#include "platform/settings/AppContainer.h"
#include "surface/ui/FilePreviewLease.h"
#include "ui/Environment.h"
#include "ui/WindowFrameDriver.h"
#include "ui/services/DocumentChooser.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

namespace tavrin::bench {

// The library's thumbnails counted as the renderer finishes them: the thumbnails made, not those
// found in a cache.
class CountedRenderer final : public files::ThumbnailRenderer {
public:
    explicit CountedRenderer(files::ThumbnailRenderer& renderer) : renderer_(renderer) {}
    Task<files::ThumbnailPtr> render(files::ThumbnailKey key) override;
    int made() const { return made_; }

private:
    files::ThumbnailRenderer& renderer_;
    int made_ = 0;
};

// The tab's grid over the file library of a container, drawn by the tab's own QML (FilesTab) in a
// window of kPhonePoints at the phone's scale, on the frame clock, with its thumbnails from the
// application's pipeline (the disk cache in `thumbnailFolder`) and its lift toward the desktop's link.
// The executable imports the screens' QML modules (app/ScreenPlugins.h). Main thread.
class FilesTabScreen {
public:
    FilesTabScreen(ScreenRuntime& runtime, const AppContainer& container, const QString& thumbnailFolder,
                   link::TavrinLink& desk);
    ~FilesTabScreen();
    FilesTabScreen(const FilesTabScreen&) = delete;
    FilesTabScreen& operator=(const FilesTabScreen&) = delete;

    QQuickWindow& window() { return window_; }
    filestab::FilesScreen& screen() { return *screen_; }
    filestab::FilesGrid& grid() { return screen_->grid(); }
    files::ThumbnailProvider& thumbnails() { return thumbnails_; }
    // Thumbnails the renderer made so far.
    int thumbnailsMade() const { return counted_.made(); }

private:
    QQuickWindow window_;
    ui::WindowFrameDriver driver_;
    ui::Environment environment_;
    files::TavrinFileLibrary library_;
    filestab::TavrinFilesLibrary tabLibrary_;
    files::FileThumbnailRenderer renderer_;
    CountedRenderer counted_;
    files::ThumbnailProvider thumbnails_;
    filestab::ProviderThumbnails gridThumbnails_;
    lift::WorkerPreviewEncoder encoder_;
    DeskRoute desk_;
    lift::TavrinLiftLink deskLift_;
    filestab::TavrinFileBatchLink deskBatch_;
    ui::DialogDocumentChooser chooser_;
    filestab::WorkerFilePreviewReader previewReader_;
    surface::PresentedFiles presenters_;
    std::optional<std::vector<files::TavrinFileEntry>> loaded_;
    std::optional<QString> issue_;
    std::vector<link::PreviewArrival> arrivals_;
    std::unique_ptr<filestab::FilesScreen> screen_;
    std::unique_ptr<QQuickItem> root_;
};

} // namespace tavrin::bench
