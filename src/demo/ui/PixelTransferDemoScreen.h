#pragma once

#include "demo/DemoState.h"
#include "demo/PixelTransferArtwork.h"
#include "demo/ui/DemoSceneFeed.h"
#include "platform/animation/FrameClock.h"
#include "platform/gestures/GestureSet.h"
#include "platform/gestures/Recognizers.h"
#include "platform/haptics/HapticEngine.h"
#include "surface/TavrinHaptics.h"
#include "ui/Environment.h"
#include "ui/GestureHandler.h"

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin::demo {

// How the program was started: with the demonstration asked for, and the argument that followed it
// (a simulated duration in seconds, used when it lies within 0.5...24).
struct DemoLaunch {
    bool requested = false;
    std::optional<QString> argument;

    // The duration the argument asks for, when it is a decimal number in range.
    std::optional<double> duration() const;
};

// The pixel-transfer demonstration as QML draws it: a dark stage with the cube in its middle, dragged
// into the left opening with a finger (or by the scripted gesture a launch with the argument plays),
// dissolving into glyph pixels as a copy reassembles from the right; released too early it flies back.
// Nothing is sent anywhere: the transfer's length is the "File Size" slider's simulated duration. Every
// drawn frame is a pure function of the state and the window clock's time; the stage draws while
// something moves. The stage covers the window, so window and stage coordinates are the same. Main
// thread only.
class PixelTransferDemoScreen : public ui::GestureHandler {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window's models")
    Q_PROPERTY(bool presented READ presented NOTIFY presentedChanged)
    Q_PROPERTY(QSizeF stageSize READ stageSize WRITE setStageSize NOTIFY stageSizeChanged)
    Q_PROPERTY(tavrin::demo::DemoSceneFeed* feed READ feed CONSTANT)
    Q_PROPERTY(QString artwork READ artwork CONSTANT)
    Q_PROPERTY(double simulatedDuration READ simulatedDuration WRITE setSimulatedDuration NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    Q_PROPERTY(bool durationLocked READ durationLocked NOTIFY changed)
    Q_PROPERTY(bool stageShown READ stageShown NOTIFY changed)
    Q_PROPERTY(bool dragTargetShown READ dragTargetShown NOTIFY changed)
    Q_PROPERTY(QRectF dragTarget READ dragTarget NOTIFY changed)

public:
    static constexpr double kMinimumDragDistance = 4;
    static constexpr double kHapticsInterval = 0.016;

    struct Services {
        Scheduler& scheduler;
        animation::FrameClock& frames;
        // Reduce motion, the scene phase and the display scale.
        ui::Environment& environment;
        haptics::HapticDevice& haptics;
        // The cube artwork's location; none: the stage shows no cards and no fragments.
        std::optional<QString> artwork;
        DemoLaunch launch;
        // Ask the root to present or dismiss the screen.
        std::function<void()> open;
        std::function<void()> dismiss;
    };

    explicit PixelTransferDemoScreen(Services services, QObject* parent = nullptr);
    ~PixelTransferDemoScreen() override;

    // The root shows the screen (a new one each time), or stops showing it.
    void setPresented(bool presented);
    bool presented() const { return presented_; }

    QSizeF stageSize() const { return stage_; }
    void setStageSize(const QSizeF& size);
    DemoSceneFeed* feed() { return &feed_; }
    QString artwork() const { return services_.artwork.value_or(QString()); }
    double simulatedDuration() const { return state_.simulatedDuration; }
    // Kept within 0.5...24 on steps of 0.1; ignored while anything plays.
    void setSimulatedDuration(double seconds);
    QString durationText() const;
    bool durationLocked() const { return state_.durationLocked(); }
    bool stageShown() const { return presented_ && sceneActive(); }
    bool dragTargetShown() const { return stageShown() && !state_.transfer && !state_.returnFlight; }
    // The cube's touch target, in stage coordinates.
    QRectF dragTarget() const;

    // The buttons labelled "Caldrune Lab" open the screen; its close button dismisses it.
    Q_INVOKABLE void open();
    Q_INVOKABLE void close();
    // The cube's accessibility action: pulled all the way in and let go.
    Q_INVOKABLE void sendThroughTavrin();

    gestures::GestureSet& gestureSet() override { return gestures_; }
    Scheduler& scheduler() override { return services_.scheduler; }

    // For tests and the screenshot tool.
    const DemoState& state() const { return state_; }
    bool ranScriptedGesture() const { return ranScriptedGesture_; }
    int dropImpacts() const { return dropImpacts_; }
    int landingImpacts() const { return landingImpacts_; }
    // Moves the cube as a touch at `point` would, and lets it go.
    void moveCube(QPointF point);
    void releaseCube();
    // Recomputes the stage's scene at `time` (the frame clock does it on each frame while it moves).
    void draw(double time);

Q_SIGNALS:
    void presentedChanged();
    void stageSizeChanged();
    void changed();

private:
    double now() const { return services_.scheduler.clock().mediaTime(); }
    bool sceneActive() const;
    bool reduceMotion() const { return services_.environment.reduceMotion(); }
    bool animating() const { return state_.playing || state_.grab || state_.returnFlight; }
    void follow(const gestures::PanRecognizer& pan);
    void followScene();
    void stateChanged();
    void startTransferTimers();
    void playScriptedGesture();
    void scriptedStep(int step);
    void followHaptics();
    void reset();

    Services services_;
    surface::TavrinHaptics haptics_;
    std::unique_ptr<haptics::ImpactFeedback> dropImpact_;
    std::unique_ptr<haptics::ImpactFeedback> landingImpact_;
    gestures::GestureSet gestures_;
    gestures::PanRecognizer& pan_;
    DemoSceneFeed feed_;
    animation::FrameClock::Subscription frames_;
    QSizeF stage_;
    bool presented_ = false;
    bool wasActive_ = false;
    DemoState state_;
    // The artwork's chips, made when the screen is first shown and kept for the process.
    std::optional<DemoChips> chips_;
    ArtworkFragments fragments_;
    bool ranScriptedGesture_ = false;
    int dropImpacts_ = 0;
    int landingImpacts_ = 0;
    std::optional<double> hapticsFollow_; // the grab the haptics loop follows
    ScheduledWork hapticsLoop_;
    ScheduledWork landing_;
    ScheduledWork transferEnd_;
    ScheduledWork returnEnd_;
    ScheduledWork scriptedGesture_;
    QObject following_;
};

} // namespace tavrin::demo
