#pragma once

#include "platform/animation/FrameClock.h"
#include "platform/runtime/Scheduler.h"
#include "surface/TavrinRecoveryCue.h"
#include "surface/ui/RecoveryPlume.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace tavrin::gallery {

// What follows a burn in the Photos tab: the recovery plume above the footer, and the toast that says
// where the photos went. The toast comes up 0.34 s after the burn (at once under reduced motion), is
// announced if the tab shows then, and goes 4 s later; a new burn replaces the cue and starts again.
// Both show only while the tab is active, the plume not under reduced motion. Main thread.
class BurnRecovery final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(bool toastShown READ toastShown NOTIFY changed)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(tavrin::surface::RecoveryPlume* plume READ plume CONSTANT)
    // How far above the tab's bottom edge the toast and the plume stand.
    Q_PROPERTY(double bottomInset READ bottomInset NOTIFY changed)

public:
    static constexpr double kRevealDelay = 0.34;
    static constexpr double kShownFor = 4;

    BurnRecovery(Scheduler& scheduler, animation::FrameClock& frames,
                 std::function<void(const QString&)> announce, QObject* parent = nullptr);

    // "Recovery: Photos App → Recently Deleted".
    static QString message();

    // The last burn's cue; a cue not seen before starts the plume and the toast.
    void setLastBurn(const std::optional<surface::TavrinRecoveryCue>& cue);
    void setTabActive(bool active);
    void setReduceMotion(bool reduced);
    // The footer's width and the inset of the plume and toast above the bottom edge.
    void setFooter(double width, double bottomInset);

    // The cue whose plume and toast are under way, none once the toast has gone.
    const std::optional<surface::TavrinRecoveryCue>& cue() const { return cue_; }
    bool toastShown() const { return cue_ && cue_ == revealed_ && tabActive_; }
    surface::RecoveryPlume* plume() { return &plume_; }
    const surface::RecoveryPlume& plume() const { return plume_; }
    double bottomInset() const { return bottomInset_; }

Q_SIGNALS:
    void changed();

private:
    void reveal();
    void hide();
    void showPlume();

    Scheduler& scheduler_;
    std::function<void(const QString&)> announce_;
    surface::RecoveryPlume plume_;
    std::optional<surface::TavrinRecoveryCue> lastBurn_;
    std::optional<surface::TavrinRecoveryCue> cue_;
    std::optional<surface::TavrinRecoveryCue> revealed_;
    bool tabActive_ = false;
    bool reduceMotion_ = false;
    double width_ = 0;
    double bottomInset_ = 0;
    ScheduledWork next_;
};

} // namespace tavrin::gallery
