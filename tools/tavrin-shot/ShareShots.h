#pragma once

#include "link/core/PhotoAccess.h"
#include "platform/accessibility/Announcer.h"
#include "platform/animation/FrameClock.h"
#include "platform/runtime/SerialExecutor.h"
#include "share/ScriptedShareLink.h"
#include "share/ShareSession.h"
#include "share/ui/ShareSheet.h"
#include "surface/RecordingFeedbackSink.h"
#include "ui/Environment.h"
#include "ui/ScreenShooter.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace tavrin::shot {

// The share tool's sheet with a photo and two documents, in a named state: "waiting" (for the
// desktop), "sending" (at 40 %), "done" (the desktop confirmed), "failed" (the desktop could not be
// reached: Retry), "transfer-failed" (one of the three arrived), "leaving" (half-way out) and
// "large-text" (waiting, at the largest accessibility text size, the footer scrolled with the stage), and
// "too-many" (thirteen files, which the share refuses). The session is the real one, over a scripted
// link on a clock of its own that stops at the state's moment.
class ShareScene {
public:
    explicit ShareScene(ui::Environment& environment);
    ~ShareScene();

    static const QStringList& states();
    // False when the share did not reach the state.
    bool prepare(const QString& state);
    ui::ShotRequest request(double scale);

private:
    class Access final : public link::PhotoAccess {
    public:
        bool hasInteractiveAccess() const override { return true; }
    };
    class Request final : public share::ShareRequest {
    public:
        void complete() override {}
        void cancel() override {}
    };

    void share(std::vector<share::SharedItem> items);
    bool loaded();
    void advanceUntil(share::ShareSession::Phase::Kind phase);

    ui::Environment& environment_;
    ManualScheduler scheduler_{1000};
    animation::FrameClock frames_{scheduler_};
    share::ScriptedShareLink link_{scheduler_};
    Access access_;
    accessibility::Announcer announcer_;
    SerialExecutor worker_{"share-shot"};
    surface::RecordingFeedbackSink feedback_;
    QTemporaryDir folder_;
    Request request_;
    QString photo_;
    std::shared_ptr<share::ShareSession> session_;
    std::unique_ptr<share::ShareSheet> sheet_;
};

} // namespace tavrin::shot
