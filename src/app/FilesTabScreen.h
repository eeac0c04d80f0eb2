#pragma once

#include "WorkspaceSurfaces.h"
#include "filestab/FileBatchSend.h"
#include "filestab/FilesGrid.h"
#include "filestab/FilesLibrary.h"
#include "filestab/FilesScreen.h"
#include "files/LibraryWatch.h"
#include "files/thumbnails/ThumbnailProvider.h"
#include "files/thumbnails/ThumbnailRenderer.h"
#include "lift/LiftLink.h"
#include "lift/WorkerPreviewEncoder.h"
#include "platform/runtime/Lifetime.h"
#include "platform/urls/FileOpener.h"
#include "ui/services/DocumentChooser.h"

#include <QObject>
#include <functional>
#include <memory>

namespace tavrin::app {

class RootState;

// The Files tab put together: the file library and its thumbnails, the root's file list, issue and
// arrivals, the desktop's route (its link, queue link and left edge) and the other phone's (right edge),
// the receptions of both links, and what other programs change in the library. A tapped file opens in the tab's own preview, or in the desktop's
// application for it when the preview cannot show its kind. It lives with the window. Main thread.
class FilesTabScreen {
public:
    FilesTabScreen(RootState& root, WorkspaceSurfaces& surfaces, files::TavrinFileLibrary& library,
                   ui::DocumentChooser& chooser, urls::FileOpener& fileOpener, QString thumbnailFolder,
                   std::function<bool()> reduceMotion);
    FilesTabScreen(const FilesTabScreen&) = delete;
    FilesTabScreen& operator=(const FilesTabScreen&) = delete;
    ~FilesTabScreen();

    filestab::FilesScreen& screen() { return *screen_; }
    // The root changed: its list, its arrivals, the tab shown, the scene.
    void follow(bool tabActive, bool sceneActive, bool sceneInBackground);

private:
    void readChangesOnceSettled();

    RootState& root_;
    filestab::TavrinFilesLibrary library_;
    files::FileThumbnailRenderer renderer_;
    files::ThumbnailProvider thumbnails_;
    filestab::ProviderThumbnails gridThumbnails_;
    lift::WorkerPreviewEncoder encoder_;
    lift::TavrinLiftLink macLink_;
    filestab::TavrinFileBatchLink macBatch_;
    std::unique_ptr<lift::TavrinLiftLink> phoneLink_;
    std::unique_ptr<filestab::TavrinFileBatchLink> phoneBatch_;
    urls::FileOpener& fileOpener_;
    // The file the desktop's application shows keeps its access while the window lives.
    files::FileAccessPtr shownFile_;
    filestab::WorkerFilePreviewReader previewReader_;
    surface::PresentedFiles presenters_;
    std::unique_ptr<filestab::FilesScreen> screen_;
    QObject following_;
    std::unique_ptr<files::LibraryWatch> watch_;
    // The watch saw a change not read yet.
    bool changedElsewhere_ = false;
    Lifetime lifetime_;
};

} // namespace tavrin::app
