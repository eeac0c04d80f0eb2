#pragma once

#include "photos/CameraDraftDisk.h"
#include "platform/runtime/Async.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <deque>
#include <functional>
#include <memory>

namespace tavrin::photostore {
class PhotoStore;
}

namespace tavrin::app {

// The Photos tab's intake of camera photos: each capture is taken once, the captures are saved into
// the photo library one at a time (a draft on disk first, discarded once the library holds the photo),
// and a save that fails says why for the tab's "Camera" alert, its draft left on disk. Drafts an
// earlier run left behind are saved again once restored. Main thread only.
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
    Q_INVOKABLE void dismissIssue();

    bool saving() const { return saving_; }
    const QString& issue() const { return issue_; }

Q_SIGNALS:
    void changed();

private:
    void startSaving();
    // The disk is held by each run, so a run still awaiting it when the intake goes finds it there.
    Task<> saveQueued(std::shared_ptr<photos::CameraDraftDisk> drafts, CancellationToken token);
    Task<> restore(std::shared_ptr<photos::CameraDraftDisk> drafts, CancellationToken token);
    Task<> save(photos::CameraDraftDisk& drafts, photos::TavrinCapture capture, CancellationToken token);

    std::function<photostore::PhotoStore*()> store_;
    std::shared_ptr<photos::CameraDraftDisk> drafts_;
    QSet<QUuid> accepted_;
    std::deque<photos::TavrinCapture> queue_;
    bool saving_ = false;
    bool restored_ = false;
    // Photos went away and the tab has not shown again since.
    bool withdrawn_ = false;
    QString issue_;
    CancellationSource alive_;
};

} // namespace tavrin::app
