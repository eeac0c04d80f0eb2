#pragma once

#include "TrialHintView.h"
#include "cube/CubeScreenRoot.h"
#include "cube/PairingCubeGestures.h"
#include "cube/PairingCubeScene.h"
#include "platform/animation/FrameClock.h"
#include "platform/runtime/KeyedTask.h"
#include "ui/touches/PhotoTouchesHandler.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace tavrin::cube {

// The pairing cube screen as QML draws it: the backdrop, the floating cube with its touches and its
// cues, and while the desktop has the cube its departure, the chooser or waiting text, and the cube at
// the edge on its way back. Every drawn value is recomputed on each frame of the window's clock while
// something moves. QML tells it the screen's window frame. Main thread only.
class PairingCubeScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window's models")
    Q_PROPERTY(bool presented READ presented NOTIFY presentedChanged)
    Q_PROPERTY(QRectF frame READ frame WRITE setFrame NOTIFY frameChanged)
    Q_PROPERTY(tavrin::touches::PhotoTouchesHandler* touches READ touches CONSTANT)
    Q_PROPERTY(tavrin::cube::TrialHintView* macHint READ macHint CONSTANT)
    Q_PROPERTY(tavrin::cube::TrialHintView* phoneHint READ phoneHint CONSTANT)
    Q_PROPERTY(QString artwork READ artwork CONSTANT)
    Q_PROPERTY(double aspect READ aspect CONSTANT)
    Q_PROPERTY(double backdropOpacity READ backdropOpacity NOTIFY drawn)
    Q_PROPERTY(int content READ content NOTIFY drawn)
    Q_PROPERTY(QPointF cardCenter READ cardCenter NOTIFY drawn)
    Q_PROPERTY(double cardWidth READ cardWidth NOTIFY drawn)
    Q_PROPERTY(double cardScale READ cardScale NOTIFY drawn)
    Q_PROPERTY(double cardAngle READ cardAngle NOTIFY drawn)
    Q_PROPERTY(double shadowOpacity READ shadowOpacity NOTIFY drawn)
    Q_PROPERTY(double shadowRadius READ shadowRadius NOTIFY drawn)
    Q_PROPERTY(double fallOffset READ fallOffset NOTIFY drawn)
    Q_PROPERTY(bool falling READ falling NOTIFY drawn)
    Q_PROPERTY(bool held READ held NOTIFY drawn)
    Q_PROPERTY(QString issue READ issue NOTIFY drawn)
    Q_PROPERTY(QVariantList targets READ targets NOTIFY drawn)
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY drawn)
    Q_PROPERTY(bool macAvailable READ macAvailable NOTIFY drawn)
    Q_PROPERTY(bool phoneAvailable READ phoneAvailable NOTIFY drawn)

public:
    enum Content { Interactive, Departure, MacProgress, EdgeCard, Nothing };
    Q_ENUM(Content)

    struct Services {
        Scheduler& scheduler;
        animation::FrameClock& frames;
        CubeScreenRoot& root;
        // The surface's controls of the desktop zone (left) and the other phone's zone (right), as now.
        std::function<surface::TavrinControls(PairingCubeSide)> controls;
        std::function<bool()> reduceMotion;
        // The artwork's location, none when the application has none.
        std::optional<QString> artwork;
        double aspect = preview::PairingCubeFlight::kArtworkAspect;
    };

    explicit PairingCubeScreen(Services services, QObject* parent = nullptr);
    ~PairingCubeScreen() override;

    // The root shows the cube screen, or stops showing it.
    void setPresented(bool presented);
    bool presented() const { return gestures_ != nullptr; }
    // The root or a link changed something the screen reads.
    void refresh();
    // The scene went to the background.
    void enterBackground();

    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& frame);

    touches::PhotoTouchesHandler* touches() { return &touches_; }
    TrialHintView* macHint() { return &macHint_; }
    TrialHintView* phoneHint() { return &phoneHint_; }
    QString artwork() const;
    double aspect() const { return services_.aspect; }
    double backdropOpacity() const { return backdrop_.value(drawnAt_); }
    int content() const { return int(content_); }
    QPointF cardCenter() const { return card_.center; }
    double cardWidth() const { return card_.width; }
    double cardScale() const { return card_.scale; }
    double cardAngle() const { return card_.angle; }
    double shadowOpacity() const { return card_.shadowOpacity; }
    double shadowRadius() const { return card_.shadowRadius; }
    double fallOffset() const { return gestures_ ? gestures_->fallOffset(drawnAt_) : 0.0; }
    bool falling() const { return gestures_ && gestures_->falling(); }
    bool held() const { return gestures_ && gestures_->held(); }
    QString issue() const;
    QVariantList targets() const;
    QString waitingText() const;
    bool macAvailable() const { return services_.root.takes(PairingCubeSide::Mac); }
    bool phoneAvailable() const { return services_.root.takes(PairingCubeSide::Phone); }

    // The cube's accessibility actions.
    Q_INVOKABLE void closeSetup();
    Q_INVOKABLE void connectMac();
    Q_INVOKABLE void connectPhone();
    // The user chose a desktop in the chooser (its identifier as text).
    Q_INVOKABLE void chooseTarget(const QString& id);

    // The model, for tests and the screenshot tool.
    PairingCubeGestures* gestures() { return gestures_.get(); }
    // Recomputes what is drawn at `time` (the frame clock does it on each frame).
    void draw(double time);

Q_SIGNALS:
    void presentedChanged();
    void frameChanged();
    void drawn();

private:
    PairingCubeHooks hooks();
    bool reduceMotion() const { return services_.reduceMotion && services_.reduceMotion(); }
    bool hasArtwork() const { return services_.artwork.has_value(); }
    double width() const { return cubeWidth(frame_.width()); }
    void connectForAccessibility(PairingCubeSide side);
    void flyMacCube(const link::PhoneTrial& trial);
    void followTrial();
    void followEdgePose();
    Task<> landReturned(std::optional<QUuid> trial, CancellationToken token);
    bool isAnimating(double time) const;
    void wake();

    Services services_;
    QRectF frame_;
    CueLabels labels_;
    TrialHintView macHint_;
    TrialHintView phoneHint_;
    touches::PhotoTouchesHandler touches_;
    std::unique_ptr<PairingCubeGestures> gestures_;
    // A closed screen's model lives on until the turn ends: the close may come from inside one of its calls.
    std::unique_ptr<PairingCubeGestures> retired_;
    ScheduledWork retire_;
    animation::AnimatedValue backdrop_;
    // The cube at the edge follows the desktop's drag with a short ease.
    animation::AnimatedValue edgeX_;
    animation::AnimatedValue edgeY_;
    std::optional<link::PhoneTrial> trial_;
    std::optional<link::TrialEdgePose> edgePose_;
    KeyedTask<std::optional<QUuid>> returnedCube_;
    animation::FrameClock::Subscription frames_;
    double drawnAt_ = 0;
    CubeContent content_ = CubeContent::Interactive;
    // The cube has dropped in and its cues show: logged once per showing.
    bool readyTold_ = false;
    // The hand-over's problem last logged.
    std::optional<QString> toldIssue_;
    CubeCard card_;
};

} // namespace tavrin::cube
