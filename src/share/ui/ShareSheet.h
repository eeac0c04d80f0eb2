#pragma once

#include "platform/animation/FrameClock.h"
#include "platform/animation/TimingCurve.h"
#include "share/ShareParticleMotion.h"
#include "share/ShareSession.h"
#include "surface/FeedbackSink.h"
#include "ui/Environment.h"

#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace tavrin::share {

// What the share sheet shows of one share, and its buttons. Every text and every moving value comes
// from here: the session decides, this model words it and runs the sheet's animations on the window's
// frame clock (the particles' ramp, the card's float, its arrival and its leaving, which ends the share).
// Main thread.
class ShareSheet final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The share tool makes the sheet of its share")

    Q_PROPERTY(tavrin::ui::Environment* environment READ environment CONSTANT)
    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    Q_PROPERTY(bool confirmed READ confirmed NOTIFY changed)
    // The stage: the failure, or the first file's card, or loading.
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
    Q_PROPERTY(QString failureDetail READ failureDetail NOTIFY changed)
    Q_PROPERTY(bool hasFiles READ hasFiles NOTIFY changed)
    Q_PROPERTY(FileKind fileKind READ fileKind NOTIFY changed)
    Q_PROPERTY(QString fileTitle READ fileTitle NOTIFY changed)
    Q_PROPERTY(QString excerpt READ excerpt NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QImage thumbnail READ thumbnail NOTIFY changed)
    Q_PROPERTY(bool hasThumbnail READ hasThumbnail NOTIFY changed)
    // The status footer: the recipient row and, after a failed transfer, what to do.
    Q_PROPERTY(bool showsFooter READ showsFooter NOTIFY changed)
    Q_PROPERTY(QString recipientTitle READ recipientTitle NOTIFY changed)
    Q_PROPERTY(QString recipientDetail READ recipientDetail NOTIFY changed)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
    // 0...1, or -1 while the size is unknown.
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString progressLabel READ progressLabel NOTIFY changed)
    Q_PROPERTY(Accessory accessory READ accessory NOTIFY changed)
    Q_PROPERTY(QString transferFailure READ transferFailure NOTIFY changed)
    // "Cancel", "Close", or empty for no button.
    Q_PROPERTY(QString cancelTitle READ cancelTitle NOTIFY changed)
    // Frame by frame.
    Q_PROPERTY(double time READ time NOTIFY frame)
    Q_PROPERTY(double particleDistance READ particleDistance NOTIFY frame)
    Q_PROPERTY(double particleSpeed READ particleSpeed NOTIFY frame)
    Q_PROPERTY(double cardAngle READ cardAngle NOTIFY frame)
    Q_PROPERTY(double cardLift READ cardLift NOTIFY frame)
    // 0 while the card comes in from the trailing side (or fades in), 1 once it is in.
    Q_PROPERTY(double cardArrival READ cardArrival NOTIFY frame)
    // 0 until the sheet leaves, 1 once the card has left.
    Q_PROPERTY(double leaving READ leaving NOTIFY frame)

public:
    enum class Phase { Preparing, Ready, Sending, Confirmed, Leaving, TransferFailed, Failed };
    Q_ENUM(Phase)
    enum class FileKind { Image, Document, Text, Link };
    Q_ENUM(FileKind)
    enum class Accessory { None, Retry, Looking, Check };
    Q_ENUM(Accessory)

    static constexpr double kLeavingDuration = 0.36;
    static constexpr double kReducedLeavingDuration = 0.16;
    static constexpr double kArrivalDuration = 0.42;
    static constexpr double kReducedArrivalDuration = 0.16;

    // Everything must outlive the sheet.
    struct Services {
        animation::FrameClock& frames;
        const Clock& clock;
        surface::FeedbackSink& feedback;
        ui::Environment& environment;
    };

    ShareSheet(std::shared_ptr<ShareSession> session, Services services, QObject* parent = nullptr);
    ~ShareSheet() override;

    // The Cancel and Close buttons, and closing the window.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void retry();

    // The card of the first file in a stage of `stage` points: at most 0.78 of its width and 300 points
    // wide, its picture's longer side min(0.48 width, 0.6 height) held to 1...184 points (a page of
    // 0.63 × 0.8 of that without a picture).
    Q_INVOKABLE double cardWidth(QSizeF stage) const;
    Q_INVOKABLE QSizeF mediaSize(QSizeF stage) const;
    // The photo card's corners for a picture of `size`.
    Q_INVOKABLE double cornerRadius(QSizeF size) const;

    ui::Environment* environment() const { return &services_.environment; }
    Phase phase() const;
    bool confirmed() const;
    QString failure() const;
    QString failureDetail() const;
    bool hasFiles() const { return !session_->files().empty(); }
    FileKind fileKind() const;
    QString fileTitle() const;
    QString excerpt() const;
    QString countText() const;
    QImage thumbnail() const;
    bool hasThumbnail() const;
    bool showsFooter() const { return phase() != Phase::Failed; }
    QString recipientTitle() const;
    QString recipientDetail() const;
    bool showsProgress() const;
    double progress() const;
    QString progressLabel() const;
    Accessory accessory() const;
    QString transferFailure() const;
    QString cancelTitle() const;

    double time() const { return time_; }
    double particleDistance() const;
    double particleSpeed() const;
    double cardAngle() const;
    double cardLift() const;
    double cardArrival() const;
    double leaving() const;
    const ShareParticleMotion& particleMotion() const { return motion_; }

Q_SIGNALS:
    void changed();
    void frame();

private:
    void sessionChanged();
    void phaseChanged(Phase phase);
    bool onFrame(double now);
    bool animates() const;
    bool reduceMotion() const { return services_.environment.reduceMotion(); }
    static double eased(const animation::TimingCurve& curve, std::optional<double> start, double duration, double now);

    std::shared_ptr<ShareSession> session_;
    Services services_;
    animation::FrameClock::Subscription frameSubscription_;
    double time_;
    Phase shownPhase_;
    bool shownConfirmed_;
    ShareParticleMotion motion_;
    std::optional<double> arrivedAt_;
    std::optional<double> leavingAt_;
    bool leavingFinished_ = false;
};

} // namespace tavrin::share
