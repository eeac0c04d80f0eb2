#pragma once

#include "gallery/GalleryCaptureSlot.h"
#include "photos/CameraDraftDisk.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/SerialExecutor.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::photostore {
class PhotoStore;
}

namespace tavrin::app {

// Where the intake's placeholders show: the Photos grid. Main thread.
class CaptureTiles {
public:
    enum class Wait { Done, NotListed };
    virtual ~CaptureTiles() = default;
    // The grid's width in points, none without a grid; the display scale.
    virtual std::optional<double> gridWidth() const = 0;
    virtual double displayScale() const = 0;
    // After a run that saved `assetID` last: refreshes the library (finding the photo by its identifier
    // while the library's changes are held back) and waits, at most 2 s, for its tile
    // to settle in the grid (scrolling to the newest row while it is not visible), or until `stop`
    // answers true. NotListed when the library still does not list the photo at the end.
    virtual Task<Wait> awaitTile(QString assetID, std::function<bool()> stop, CancellationToken token) = 0;
};

// The Photos tab's intake of camera photos: each capture is taken once and shows at once as a
// placeholder tile with a thumbnail made off the main thread, and its draft is written on disk; the
// captures are saved into the photo library one at a time (the draft discarded once the library holds
// the photo), waiting with their placeholders while the library has not opened. A save that fails says
// why for the tab's "Camera" alert, its placeholder gone, the photo kept in memory and in its draft
// and taken in again at the next restore. After a run the placeholders stay until the last saved
// photo's own tile has settled. Drafts an earlier run left behind are saved again once restored. Main
// thread only.
class CaptureIntake : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    // A save runs; the camera button waits meanwhile.
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    // Why the last save failed; empty while there is nothing to say.
    Q_PROPERTY(QString issue READ issue NOTIFY changed)
public:
    // `store` gives the application's photo store, null while it still opens. Drafts live in
    // `supportFolder`.
    CaptureIntake(std::function<photostore::PhotoStore*()> store, const QString& supportFolder,
                  QObject* parent = nullptr);
    ~CaptureIntake() override;

    // Queues the capture for saving unless it was taken before; false then.
    bool accept(photos::TavrinCapture capture);
    // Takes in the drafts left on disk, those of failed saves among them; only the first call after
    // the intake was made or Photos was withdrawn reads them.
    void restoreDrafts();
    // Photos can no longer be used: the Photos tab goes, and its alert with it; a save that fails
    // before it shows again raises none. The drafts are read again once it shows.
    void photosWithdrawn();
    // The photo library may have opened: captures that wait for it are saved now.
    void libraryMayHaveOpened();
    Q_INVOKABLE void dismissIssue();
    // The grid the placeholders show in; none: no thumbnails' size from it and no wait for tiles.
    void setTiles(CaptureTiles* tiles) { tiles_ = tiles; }

    // One placeholder per capture queued, being saved, or saved and waiting for its tile.
    const std::vector<gallery::GalleryCaptureSlot>& slots() const { return slots_; }
    // The side in pixels of a placeholder's thumbnail: three times the grid's tile side at least
    // (130 points without a grid), at most 960.
    static int thumbnailEdge(double scale, std::optional<double> gridWidth);
    static QString notListedText();

    bool saving() const { return saving_; }
    const QString& issue() const { return issue_; }

Q_SIGNALS:
    void changed();
    // The placeholders changed.
    void slotsChanged();

private:
    void startSaving();
    // The disk is held by each run, so a run still awaiting it when the intake goes finds it there.
    Task<> saveQueued(std::shared_ptr<photos::CameraDraftDisk> drafts, CancellationToken token);
    Task<> restore(std::shared_ptr<photos::CameraDraftDisk> drafts, CancellationToken token);
    Task<QString> save(photostore::PhotoStore& store, photos::CameraDraftDisk& drafts,
                       photos::TavrinCapture capture, std::shared_ptr<photos::CaptureSlot> assetID,
                       CancellationToken token);
    static Task<> keepDraft(std::shared_ptr<photos::CameraDraftDisk> drafts, photos::TavrinCapture capture,
                            CancellationToken token);
    void prepareThumbnail(QUuid captureID, QImage image, int edge);
    void removeSlots(const QSet<QUuid>& captures);
    std::shared_ptr<photos::CaptureSlot> slotOf(const QUuid& capture) const;

    std::function<photostore::PhotoStore*()> store_;
    std::shared_ptr<photos::CameraDraftDisk> drafts_;
    QSet<QUuid> accepted_;
    std::deque<photos::TavrinCapture> queue_;
    // Captures whose save failed, until the next restore takes them in again.
    std::vector<photos::TavrinCapture> unsaved_;
    bool saving_ = false;
    // The run stopped until the library opens; `saving_` stays set meanwhile.
    bool waitingForLibrary_ = false;
    bool restored_ = false;
    // Photos went away and the tab has not shown again since.
    bool withdrawn_ = false;
    QString issue_;
    std::vector<gallery::GalleryCaptureSlot> slots_;
    CaptureTiles* tiles_ = nullptr;
    CancellationSource alive_;
    Lifetime lifetime_;
    // Last: the thumbnails posted to it are made before the rest goes.
    SerialExecutor thumbnails_{"capture-thumbnails"};
};

} // namespace tavrin::app
