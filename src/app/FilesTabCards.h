#pragma once

#include "WorkspaceSurfaces.h"
#include "cards/CardPictures.h"
#include "cards/PreviewOverlay.h"
#include "filestab/FilesScreen.h"

#include <QObject>
#include <functional>
#include <memory>

namespace tavrin::app {

class RootState;

// The Files tab's transfer cards: two card overlays over the tab, the desktop's on the left edge and the
// other phone's on the right, each with its link's live drag, the outgoing queue's leaving stacks and
// the received files' cards the tab lands in their cells; a pulled-back card flies into the cell its
// file left. The tab draws them with TransferCards. Main thread.
class FilesTabCards {
public:
    FilesTabCards(RootState& root, WorkspaceSurfaces& surfaces, filestab::FilesScreen& screen,
                  std::function<bool()> reduceMotion);
    FilesTabCards(const FilesTabCards&) = delete;
    FilesTabCards& operator=(const FilesTabCards&) = delete;
    ~FilesTabCards();

    // Something the cards follow changed: the root, the tab's state, the scene or the settings.
    void follow(bool tabActive);

private:
    std::unique_ptr<cards::PreviewOverlay> overlay(link::TavrinFilePreview::Edge edge, link::RemotePreview* remote,
                                                   std::function<surface::TavrinControls()> controls);

    RootState& root_;
    WorkspaceSurfaces& surfaces_;
    filestab::FilesScreen& screen_;
    std::function<bool()> reduceMotion_;
    cards::WorkerCardPictureReader pictures_;
    std::unique_ptr<cards::PreviewOverlay> mac_;
    std::unique_ptr<cards::PreviewOverlay> phone_;
    bool tabActive_ = false;
    bool following_ = false;
};

} // namespace tavrin::app
