#pragma once

#include "CubePanHandler.h"
#include "TrialHintView.h"
#include "cube/PhonePeerCube.h"
#include "platform/animation/FrameClock.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace tavrin::cube {

// The cube passed between two phones as QML draws it: the scrim, the cube at the right edge with its
// cue (the giving phone's name hint on the receiving phone, the waiting label on the sending one), the
// controls column with the offer picker and the issue, and the "Choose an iPhone" chooser; once the view
// has ended in a failure, that failure until the user answers its alert. The model lives while the root
// shows the view; everything drawn is recomputed on the window's frame clock while something moves. QML
// tells it the view's window frame. Main thread only.
class PhonePeerCubeScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window's models")
    Q_PROPERTY(bool presented READ presented NOTIFY presentedChanged)
    Q_PROPERTY(QRectF frame READ frame WRITE setFrame NOTIFY frameChanged)
    Q_PROPERTY(QString artwork READ artwork CONSTANT)
    Q_PROPERTY(double aspect READ aspect CONSTANT)
    Q_PROPERTY(tavrin::cube::CubePanHandler* incomingTouches READ incomingTouches CONSTANT)
    Q_PROPERTY(tavrin::cube::CubePanHandler* senderTouches READ senderTouches CONSTANT)
    Q_PROPERTY(tavrin::cube::TrialHintView* receivingHint READ receivingHint CONSTANT)
    Q_PROPERTY(bool sending READ sending NOTIFY drawn)
    Q_PROPERTY(double scrimOpacity READ scrimOpacity NOTIFY drawn)
    Q_PROPERTY(bool takesTouches READ takesTouches NOTIFY drawn)
    Q_PROPERTY(bool showsControls READ showsControls NOTIFY drawn)
    Q_PROPERTY(double controlsOpacity READ controlsOpacity NOTIFY drawn)
    Q_PROPERTY(bool controlsInteractive READ controlsInteractive NOTIFY drawn)
    Q_PROPERTY(bool cubeShown READ cubeShown NOTIFY drawn)
    Q_PROPERTY(QPointF cubeCenter READ cubeCenter NOTIFY drawn)
    Q_PROPERTY(double cubeWidth READ cubeWidth NOTIFY drawn)
    Q_PROPERTY(double cubeAngle READ cubeAngle NOTIFY drawn)
    Q_PROPERTY(double cubeOpacity READ cubeOpacity NOTIFY drawn)
    Q_PROPERTY(bool cubeDraggable READ cubeDraggable NOTIFY drawn)
    Q_PROPERTY(bool cubeAccessible READ cubeAccessible NOTIFY drawn)
    Q_PROPERTY(QString cubeHint READ cubeHint NOTIFY drawn)
    Q_PROPERTY(bool canReturnCube READ canReturnCube NOTIFY drawn)
    Q_PROPERTY(QRectF gripFrame READ gripFrame NOTIFY drawn)
    Q_PROPERTY(bool waitingShown READ waitingShown NOTIFY drawn)
    Q_PROPERTY(QPointF waitingCenter READ waitingCenter NOTIFY drawn)
    Q_PROPERTY(double waitingWidth READ waitingWidth NOTIFY drawn)
    Q_PROPERTY(double waitingClearWidth READ waitingClearWidth NOTIFY drawn)
    Q_PROPERTY(double waitingOpacity READ waitingOpacity NOTIFY drawn)
    Q_PROPERTY(QString issue READ issue NOTIFY drawn)
    Q_PROPERTY(QStringList offerNames READ offerNames NOTIFY drawn)
    Q_PROPERTY(int offerIndex READ offerIndex NOTIFY drawn)
    Q_PROPERTY(bool chooserShown READ chooserShown NOTIFY drawn)
    Q_PROPERTY(QStringList chooserNames READ chooserNames NOTIFY drawn)
    // The failure an exchange ended with, for the workspace's alert; empty while none is owed.
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)

public:
    struct Services {
        Scheduler& scheduler;
        animation::FrameClock& frames;
        PhoneCubePairing& pairing;
        // What the root shows the view with; none: no view.
        std::function<std::optional<PhonePeerCube::Inputs>()> inputs;
        PhoneCubeHooks hooks;
        // The artwork's location, none when the application has none (then no cube is drawn).
        std::optional<QString> artwork;
        double aspect = kPhoneCubeAspect;
        // The root's failure of the last exchange, and the user's answer to its alert.
        std::function<std::optional<QString>()> failure;
        std::function<void()> dismissFailure;
    };

    explicit PhonePeerCubeScreen(Services services, QObject* parent = nullptr);
    ~PhonePeerCubeScreen() override;

    // The root or the pairing model changed.
    void refresh();
    void setSceneActive(bool active);

    bool presented() const { return cube_ != nullptr; }
    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& frame);
    QString artwork() const;
    double aspect() const { return services_.aspect; }
    CubePanHandler* incomingTouches() { return &incomingTouches_; }
    CubePanHandler* senderTouches() { return &senderTouches_; }
    TrialHintView* receivingHint() { return &receivingHint_; }

    bool sending() const { return inputs_.mode == PhoneCubeMode::Sending; }
    double scrimOpacity() const { return cube_ ? cube_->scrimOpacity(drawnAt_) : 0.0; }
    bool takesTouches() const { return cube_ && !cube_->isHeldPreview(); }
    bool showsControls() const { return takesTouches(); }
    double controlsOpacity() const { return cube_ ? cube_->closingOpacity(drawnAt_) : 0.0; }
    bool controlsInteractive() const { return cube_ && cube_->interactive(); }
    bool cubeShown() const { return pose_.has_value() && services_.artwork.has_value(); }
    QPointF cubeCenter() const { return pose_ ? pose_->position : QPointF(); }
    double cubeWidth() const { return pose_ ? pose_->width : 0.0; }
    double cubeAngle() const { return pose_ ? pose_->angle : 0.0; }
    double cubeOpacity() const { return pose_ ? pose_->opacity : 0.0; }
    bool cubeDraggable() const;
    bool cubeAccessible() const { return cube_ && cube_->cubeAccessible(); }
    QString cubeHint() const { return cube_ ? cube_->cubeHint() : QString(); }
    bool canReturnCube() const { return cube_ && cube_->canReturnCube(); }
    // Where a touch may grip the incoming cube; while it is held, where it was gripped, so that the
    // touch area under the finger stays until the finger lifts.
    QRectF gripFrame() const { return gripFrame_; }
    bool waitingShown() const { return waiting_.width > 0; }
    QPointF waitingCenter() const { return waiting_.center; }
    double waitingWidth() const { return waiting_.width; }
    double waitingClearWidth() const { return waiting_.clearWidth; }
    double waitingOpacity() const { return waitingOpacity_.value(drawnAt_); }
    QString issue() const;
    QStringList offerNames() const;
    int offerIndex() const;
    bool chooserShown() const { return cube_ && cube_->nearbyPickerPresented(); }
    QStringList chooserNames() const;
    QString failure() const { return failure_; }

    Q_INVOKABLE void pickOffer(int index);
    Q_INVOKABLE void chooseNearby(int index);
    Q_INVOKABLE void cancelChooser();
    // The cube's accessibility actions.
    Q_INVOKABLE void activateCube();
    Q_INVOKABLE void returnCube();
    // "OK", or a tap beside the failure's alert.
    Q_INVOKABLE void dismissFailure();

    // The model, for tests and the screenshot tool.
    PhonePeerCube* cube() { return cube_.get(); }
    // Recomputes what is drawn at `time` (the frame clock does it on each frame).
    void draw(double time);

Q_SIGNALS:
    void presentedChanged();
    void frameChanged();
    void drawn();
    void failureChanged();

private:
    bool reduceMotion() const { return services_.hooks.reduceMotion && services_.hooks.reduceMotion(); }
    void present(const PhonePeerCube::Inputs& inputs);
    void retire();
    void incomingPan(gestures::GestureState state, QPointF translation);
    void senderPan(gestures::GestureState state, QPointF translation, QPointF location);
    void tellWhereTheCubeRests();
    void updateCues(double time);
    bool isAnimating(double time) const;
    void wake() { frames_.wake(); }
    void followFailure();

    Services services_;
    QRectF frame_;
    CueLabels labels_;
    TrialHintView receivingHint_;
    CubePanHandler incomingTouches_;
    CubePanHandler senderTouches_;
    PhonePeerCube::Inputs inputs_;
    std::unique_ptr<PhonePeerCube> cube_;
    // An ended view's model lives on until the turn ends: it may end from inside one of its calls.
    std::unique_ptr<PhonePeerCube> retired_;
    ScheduledWork retire_;
    bool sceneActive_ = true;
    std::optional<PhoneCubePose> pose_;
    WaitingLabel waiting_;
    std::optional<bool> waitingExiting_;
    animation::AnimatedValue waitingOpacity_;
    animation::FrameClock::Subscription frames_;
    double drawnAt_ = 0;
    QRectF gripFrame_;
    bool toldParked_ = false;
    std::optional<QByteArray> toldRevealed_;
    QString failure_;
};

} // namespace tavrin::cube
