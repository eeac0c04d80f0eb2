/*
 * Turns a gesture's pull into haptics: ticks that quicken with the pull, a click on crossing the
 * drop-zone edge either way, and a looping buzz inside the zone. update() is meant to run once per
 * frame; it asks for a ready engine, advances the cadence by the elapsed time and then plays the
 * result. The engine is made on a worker and started asynchronously, so updates before it is ready
 * play nothing. Playback errors lead to fail(), which drops the engine and delays the next one.
 * The engine's own handlers touch just a shared flag.
 */
#include "surface/TavrinHaptics.h"

#include "platform/runtime/MainThread.h"
#include "surface/SurfaceGeometry.h"

#include <algorithm>
#include <cmath>

namespace tavrin::surface {

using haptics::HapticError;
using haptics::HapticEvent;

namespace {

// Does not clamp; its input, buzzBlend, is kept within 0...1.
float smoothstep01(float x) { return x * x * (3 - 2 * x); }

// Hundredths, halves away from zero.
int hundredths(double value) { return static_cast<int>(std::round(value)); }

} // namespace

TavrinHaptics::TavrinHaptics(haptics::HapticDevice& device, const Clock& clock, PatternMaker makePattern)
    : device_(device), clock_(clock),
      makePattern_(makePattern ? std::move(makePattern)
                               : PatternMaker([](std::vector<HapticEvent> events) {
                                     return haptics::makePattern(std::move(events));
                                 })),
      supportsHaptics_(device.supportsHaptics()), engineInvalidated_(std::make_shared<std::atomic<bool>>(false)) {}

TavrinHaptics::~TavrinHaptics() = default;

// Made on first use and kept. It works apart from the engine, so stop() and fail() leave it alone.
haptics::ImpactFeedback& TavrinHaptics::liftImpact() {
    if (!liftImpact_) {
        liftImpact_ = device_.makeImpactFeedback(haptics::ImpactFeedback::Style::heavy);
    }
    return *liftImpact_;
}

void TavrinHaptics::update(float pull, float gain, bool insideDropZone, std::optional<double> tracking,
                           std::optional<float> fileProximity, double at) {
    if (!supportsHaptics_) {
        return;
    }
    // The negated test also treats a NaN gain as silence.
    if (!tracking || !(gain > 0)) {
        stop();
        return;
    }
    // The tracking value identifies the gesture. A different one clears the zone flag and the
    // cadence, so nothing carries over from the previous gesture.
    if (trackingOrigin_ != tracking) {
        stop();
        trackingOrigin_ = tracking;
    }
    // This comes before the zone flag is updated: if the pull enters the zone while no engine is
    // ready and stays there, the click plays on the first update that has one.
    haptics::HapticEngine* engine = runningEngine();
    if (engine == nullptr) {
        return;
    }
    const bool crossed = wasInsideDropZone_ != insideDropZone;
    wasInsideDropZone_ = insideDropZone;
    double dt = at - cadence_.sampledAt.value_or(at);
    // The first update of a gesture only arms the clock; long frame gaps count as 50 ms.
    dt = dt >= 0 ? std::min(dt, 0.05) : 0.0;
    cadence_.sampledAt = at;
    const Level level = advanceCadence(pull, gain, insideDropZone, fileProximity, dt);

    if (crossed) {
        if (const auto error = playDropClick(*engine)) {
            fail();
            return;
        }
    }
    // Rounding to hundredths lets playBuzz() skip levels that did not change, and makes the last
    // faint part of a fade count as silence.
    const float buzz = static_cast<float>(hundredths(level.buzz)) / 100.0F;
    if (buzz > 0) {
        if (playBuzz(buzz, *engine)) {
            fail();
        }
        return;
    }
    if (stopBuzz()) {
        fail();
        return;
    }
    // A zone crossing replaces the tick of that frame.
    if (!crossed && level.tick && playClick(*level.tick, *engine)) {
        fail();
    }
}

// Yields a buzz or a tick, not both. The buzz level is in hundredths: a full blend at gain 1 gives
// 50, which update() plays as 0.5.
TavrinHaptics::Level TavrinHaptics::advanceCadence(float pull, float gain, bool inside,
                                                    std::optional<float> fileProximity, double dt) {
    const auto buzzLevel = [&] { return gain * smoothstep01(cadence_.buzzBlend) * 0.5F * 100.0F; };
    if (inside) {
        // Ticks resume partway through a cycle after the zone is left: from 0.35, the first one
        // needs only the remaining 0.65.
        cadence_.clickPhase = 0.35;
        cadence_.buzzBlend = std::min(cadence_.buzzBlend + static_cast<float>(dt / 0.12), 1.0F);
        return {buzzLevel(), std::nullopt};
    }
    // Ticks wait until the buzz has faded out, which takes 0.09 s from full.
    cadence_.buzzBlend = std::max(cadence_.buzzBlend - static_cast<float>(dt / 0.09), 0.0F);
    if (cadence_.buzzBlend > 0) {
        return {buzzLevel(), std::nullopt};
    }
    std::optional<float> drive;
    const bool fileMode = fileProximity.has_value();
    if (fileMode) {
        drive = *fileProximity;
    } else {
        const float shown = pastDeadBand(pull);
        if (shown >= 0) {
            // The ramp ends at the drop-zone pull 0.75; eased out.
            const float u = std::min(shown / 0.7340425F, 1.0F);
            if (u > 0) {
                drive = u * (2 - u);
            }
        }
    }
    if (!drive) {
        return {};
    }
    const float u = *drive;
    // One tick every 0.7 s at u = 0, every 0.06 s at u = 1.
    cadence_.clickPhase += dt / (0.7 - 0.64 * u);
    if (cadence_.clickPhase < 1) {
        return {};
    }
    // Keeping the remainder preserves the average rate. With dt capped at 0.05 and u at most 1, a
    // step adds at most 0.05 / 0.06 = 0.83, so one subtraction is enough.
    cadence_.clickPhase -= 1;
    // At u = 0.5 a file ticks at 0.375 and a pull at 0.395.
    return {0, fileMode ? 0.25F + 0.25F * u : 0.14F + 0.51F * u};
}

// Runs on each update without a gesture, so repeating it must stay cheap: stopBuzz() returns at
// once when silent. The engine is kept for the next gesture.
void TavrinHaptics::stop() {
    trackingOrigin_.reset();
    wasInsideDropZone_ = false;
    cadence_ = {};
    if (stopBuzz()) {
        fail();
    }
}

void TavrinHaptics::fail() {
    if (engine_) {
        engine_->stop();
    }
    discardEngine();
    retryAfter_ = clock_.mediaTime() + kRetryDelay;
}

// Players were made by this engine, so they go with it. The raised generation makes callbacks
// still pending for the old engine return early, and the fresh flag keeps its late handlers from
// invalidating the next one. The gesture and zone flag stay, so a replacement engine does not
// repeat the drop click.
void TavrinHaptics::discardEngine() {
    buzzPlayer_.reset();
    clickPlayers_.clear();
    engine_.reset();
    engineReady_ = false;
    preparingEngine_ = false;
    ++engineGeneration_;
    lastIntensity_ = 0;
    buzzStartsAt_ = 0;
    cadence_ = {};
    engineInvalidated_ = std::make_shared<std::atomic<bool>>(false);
}

// Does not wait for an engine: the answer is null during the retry delay and while one is being
// made or started. Reading the flag here lets the discarding happen in update() instead of on a
// handler's thread.
haptics::HapticEngine* TavrinHaptics::runningEngine() {
    if (engineInvalidated_->load()) {
        discardEngine();
    }
    if (clock_.mediaTime() < retryAfter_) {
        return nullptr;
    }
    if (engine_) {
        return engineReady_ ? engine_.get() : nullptr;
    }
    // Without this check, each frame during the wait would queue another engine.
    if (!preparingEngine_) {
        prepareEngine();
    }
    return nullptr;
}

void TavrinHaptics::prepareEngine() {
    preparingEngine_ = true;
    const int generation = engineGeneration_;
    if (!engineMaker_) {
        engineMaker_ = std::make_unique<SerialExecutor>("haptic engine");
    }
    // Making an engine may take a while: off the main thread, handed back only while we still exist.
    auto handBack = lifetime_.guard([this, generation](const std::shared_ptr<haptics::HapticResult<std::shared_ptr<haptics::HapticEngine>>>& made) {
        if (engineGeneration_ != generation) {
            return;
        }
        preparingEngine_ = false;
        if (!made->ok()) {
            fail();
            return;
        }
        start(made->value(), generation);
    });
    // The job captures the device but not this object, so the device must outlive the job.
    engineMaker_->post([&device = device_, handBack]() mutable {
        auto made = std::make_shared<haptics::HapticResult<std::shared_ptr<haptics::HapticEngine>>>(device.makeEngine());
        postToMain([handBack, made]() mutable { handBack(made); });
    });
}

void TavrinHaptics::start(std::shared_ptr<haptics::HapticEngine> engine, int generation) {
    engine->setPlaysHapticsOnly(true);
    engine->setAutoShutdownEnabled(true);
    // The handlers may run on any thread: they only raise this engine's flag.
    const auto invalidated = engineInvalidated_;
    engine->setStoppedHandler([invalidated] { invalidated->store(true); });
    engine->setResetHandler([invalidated] { invalidated->store(true); });
    engine_ = std::move(engine);
    // engine_ is already set here, so runningEngine() does not make a second one while the start
    // is pending; engineReady_ holds playback back until it succeeds.
    engine_->start(lifetime_.guard([this, generation](std::optional<HapticError> error) {
        if (engineGeneration_ != generation) {
            return;
        }
        if (error) {
            fail();
            return;
        }
        engineReady_ = true;
    }));
}

const std::optional<haptics::HapticPattern>&
TavrinHaptics::pattern(std::optional<std::optional<haptics::HapticPattern>>& slot, std::vector<HapticEvent> events) {
    // An empty slot means not built yet; a slot holding nothing means building failed. The failure
    // is remembered, so that effect stays silent without a new attempt each frame.
    if (!slot) {
        slot.emplace(makePattern_(std::move(events)).valueOrNothing());
    }
    return *slot;
}

std::optional<HapticError> TavrinHaptics::playDropClick(haptics::HapticEngine& engine) {
    const auto& click = pattern(dropClickPattern_, {{HapticEvent::Kind::transient, 1.0F, 1.0F, 0.0, 0.0}});
    if (!click) {
        return std::nullopt;
    }
    auto player = engine.makePlayer(*click);
    if (!player.ok()) {
        return player.error();
    }
    return player.value()->start(0);
}

std::optional<HapticError> TavrinHaptics::playBuzz(float intensity, haptics::HapticEngine& engine) {
    if (intensity == lastIntensity_) {
        return std::nullopt;
    }
    if (!buzzPlayer_) {
        const auto& buzz = pattern(buzzPattern_, {{HapticEvent::Kind::continuous, 1.0F, 0.22F, 0.0, 1.2}});
        if (!buzz) {
            return std::nullopt;
        }
        auto player = engine.makeAdvancedPlayer(*buzz);
        if (!player.ok()) {
            return player.error();
        }
        buzzPlayer_ = std::move(player.value());
        buzzPlayer_->setLoopEnabled(true);
        buzzPlayer_->setLoopEnd(buzz->duration());
    }
    // A last intensity of 0 means the loop is stopped. It starts 12 ms ahead, and a level sent
    // before that moment is timed to the start.
    if (lastIntensity_ == 0) {
        buzzStartsAt_ = engine.currentTime() + 0.012;
        buzzPlayer_->setMuted(false);
        if (auto error = buzzPlayer_->start(buzzStartsAt_)) {
            return error;
        }
    }
    const double when = engine.currentTime() < buzzStartsAt_ ? buzzStartsAt_ : 0.0;
    if (auto error = buzzPlayer_->sendIntensityControl(intensity, when)) {
        return error;
    }
    // Recorded only once the command succeeded, since equal levels are skipped above.
    lastIntensity_ = intensity;
    return std::nullopt;
}

std::optional<HapticError> TavrinHaptics::stopBuzz() {
    if (!buzzPlayer_ || !(lastIntensity_ > 0)) {
        return std::nullopt;
    }
    buzzPlayer_->setMuted(true);
    if (auto error = buzzPlayer_->stop(0)) {
        return error;
    }
    lastIntensity_ = 0;
    return std::nullopt;
}

std::optional<HapticError> TavrinHaptics::playClick(float intensity, haptics::HapticEngine& engine) {
    // Players are cached per hundredth, so nearby levels share one: 0.252 plays as 0.25.
    const int k = hundredths(static_cast<double>(intensity) * 100.0);
    auto found = clickPlayers_.find(k);
    if (found == clickPlayers_.end()) {
        auto tick = makePattern_({{HapticEvent::Kind::transient, static_cast<float>(k) / 100.0F, 0.58F, 0.0, 0.0}});
        if (!tick.ok()) {
            return tick.error();
        }
        auto player = engine.makePlayer(tick.value());
        if (!player.ok()) {
            return player.error();
        }
        found = clickPlayers_.emplace(k, std::move(player.value())).first;
    }
    return found->second->start(0);
}

} // namespace tavrin::surface
