/*
 * Drives the cube hand-over from the link's signals and reports each turn as a line of text. On
 * the phone side start() makes an offer, and the trial's stages are followed until the cube is
 * back, when the trial is finished. On the other side an arriving cube starts a short timer that
 * returns it. Two single-shot timers, one for the retry and one for the return, stand in for the
 * user's hands.
 */
#include "CubeHandOver.h"

#include "link/cube/CubeTrial.h"
#include "link/cube/MacCubePairing.h"

#include <algorithm>
#include <cmath>

namespace tavrin::peer {
namespace {

constexpr int kRetryMilliseconds = 2000;
constexpr int kHandBackMilliseconds = 500;

} // namespace

CubeHandOver::CubeHandOver(link::TavrinLink& link, std::function<void(const QString&)> say)
    : link_(link), say_(std::move(say)) {
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMilliseconds);
    retry_.callOnTimeout(this, [this] { offer(); });
    handBack_.setSingleShot(true);
    handBack_.setInterval(kHandBackMilliseconds);
    handBack_.callOnTimeout(this, [this] {
        if (link_.trial().returnCube(0.5)) {
            say_(QStringLiteral("cube: handed back"));
        }
    });

    auto& cube = link_.macCube();
    QObject::connect(&cube, &link::MacCubePairing::issueChanged, this, [this] {
        const auto& issue = link_.macCube().issue();
        if (!issue) {
            return;
        }
        say_(QStringLiteral("cube issue: %1").arg(*issue));
        // Only the phone retries, and only while still unpaired. Starting the timer again while it
        // runs begins the two seconds anew, so a burst of issues leads to one new offer.
        if (link_.role() == link::Role::Phone && link_.status() == link::Status::Unpaired) {
            retry_.start();
        }
    });
    QObject::connect(&cube, &link::MacCubePairing::targetsChanged, this, [this] {
        for (const auto& target : link_.macCube().targets()) {
            say_(QStringLiteral("cube target: %1").arg(target.name));
        }
    });
    QObject::connect(&link_.trial(), &link::CubeTrial::phoneTrialChanged, this, [this] { trialChanged(); });
    QObject::connect(&link_.trial(), &link::CubeTrial::trialPullChanged, this, [this] { pullChanged(); });
    QObject::connect(&link_.trial(), &link::CubeTrial::macTrialChanged, this, [this] {
        const auto& trial = link_.trial().macTrial();
        // A trial that already has a return height is on its way back; passing it over keeps the
        // cube from being announced and returned a second time.
        if (trial && !trial->returnHeight) {
            say_(QStringLiteral("cube: received"));
            handBack_.start();
        }
    });
}

void CubeHandOver::start() {
    link_.macCube().setDiscoveryActive(true);
    if (link_.role() == link::Role::Phone) {
        offer();
    } else {
        say_(QStringLiteral("cube: waiting"));
    }
}

// Runs from start() and from the retry timer. The status is looked at again because the link may
// have paired during the wait. If the trial cannot be prepared, sending is not attempted; a new
// try comes from the issue handler, not from here.
void CubeHandOver::offer() {
    if (link_.status() != link::Status::Unpaired) {
        return;
    }
    if (!link_.macCube().prepareTrial() || !link_.trial().sendPhoneTrial(0.5)) {
        say_(QStringLiteral("cube: cannot be handed over now"));
        return;
    }
    say_(QStringLiteral("cube: offered"));
}

// The change signal may come without a new stage, so lines are told by comparing with the last
// one. That is stored before finishPhoneTrial(), so a signal raised inside the call finds it up to
// date. A trial that is gone counts as no stage, which lets the next one be told from the
// beginning.
void CubeHandOver::trialChanged() {
    const auto& trial = link_.trial().phoneTrial();
    const auto stage = trial ? std::optional(trial->stage) : std::nullopt;
    if (stage == lastStage_) {
        return;
    }
    lastStage_ = stage;
    if (stage == link::PhoneTrial::Stage::OnMac) {
        say_(QStringLiteral("cube: on the desktop"));
    } else if (stage == link::PhoneTrial::Stage::Returned) {
        say_(QStringLiteral("cube: back"));
        link_.trial().finishPhoneTrial();
    }
}

void CubeHandOver::pullChanged() {
    const auto& pull = link_.trial().trialPull();
    if (link_.role() != link::Role::Mac || !pull || !link_.trial().trialDragActive() || link_.trial().macTrial()) {
        toldQuarter_.reset();
        return;
    }
    // A pull of 0.6 gives int(2.4), quarter 2, told as 60%; 0.74 is still quarter 2 and stays
    // silent, 0.76 is quarter 3 and is told. The clamp keeps overshoot in quarter 4. After a reset
    // even quarter 0 is told, as the stored value is empty.
    const int quarter = std::clamp(int(*pull * 4), 0, 4);
    if (quarter != toldQuarter_) {
        toldQuarter_ = quarter;
        say_(QStringLiteral("cube pull: %1%").arg(int(std::lround(*pull * 100))));
    }
}

} // namespace tavrin::peer
