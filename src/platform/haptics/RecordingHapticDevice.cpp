/*
 * Imitates haptics hardware by writing calls down as lines of text and handing out engines,
 * players and impact feedback that play nothing. The device and the objects it makes share one
 * State, so their lines land in a single list and the objects keep working after the device is
 * gone. A step armed with failNext makes the next call of that step fail. Engine starts stay
 * queued until finishEngineStart runs their completions, and the stop and reset handlers run only
 * when the device is told to run them.
 */
#include "platform/haptics/RecordingHapticDevice.h"

#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace tavrin::haptics {

// Shared by the device and everything it made; engines may be made on another thread.
struct RecordingHapticDevice::State {
    // Guards the fields below. It is not recursive, so record() and recordAndCheck(), which lock
    // it themselves, must not be called while it is held.
    mutable std::mutex mutex;
    std::vector<std::string> calls;
    // A multiset, so arming the same step twice fails two calls of it.
    std::multiset<Step> failures;
    std::deque<std::function<void(std::optional<HapticError>)>> waitingStarts;
    // Keyed by engine number, as is the map of reset handlers, so a handler can be found without
    // keeping a pointer to its engine.
    std::map<int, std::function<void()>> stoppedHandlers;
    std::map<int, std::function<void()>> resetHandlers;
    double engineTime = 0.0;
    // Counts only the engines really made, as the next field does for players; a failed attempt
    // leaves its number free for the next one.
    int engines = 0;
    int players = 0;

    void record(std::string line) {
        const std::lock_guard lock(mutex);
        calls.push_back(std::move(line));
    }

    // Records the call, and whether it is one that was told to fail.
    bool recordAndCheck(std::string line, Step step) {
        const std::lock_guard lock(mutex);
        calls.push_back(std::move(line));
        const auto failure = failures.find(step);
        if (failure == failures.end()) {
            return false;
        }
        // Erasing through the iterator uses up one armed failure; erasing by value would drop all
        // those armed for this step.
        failures.erase(failure);
        return true;
    }
};

namespace {

using State = RecordingHapticDevice::State;
using Step = RecordingHapticDevice::Step;

HapticError injectedFailure() {
    return HapticError{-4805, QStringLiteral("Injected haptics failure.")};
}

std::optional<HapticError> failureIf(bool failed) {
    return failed ? std::optional(injectedFailure()) : std::nullopt;
}

std::string number(double value) {
    // Qt's default format keeps six significant digits and drops trailing zeros, so 1.0 becomes
    // "1" and the float 0.3F, widened to double, still becomes "0.3".
    return QString::number(value).toStdString();
}

// Joins the events with commas in list order, each as kind, intensity/sharpness and start time. A
// default event reads "transient 1/0.5 at 0"; a continuous one with the same values lasting 2 s
// reads "continuous 1/0.5 at 0 for 2". A transient event's duration is left out.
std::string describe(const HapticPattern& pattern) {
    std::string text;
    for (const HapticEvent& event : pattern.events()) {
        if (!text.empty()) {
            text += ", ";
        }
        text += event.kind == HapticEvent::Kind::transient ? "transient" : "continuous";
        text += " " + number(event.intensity) + "/" + number(event.sharpness) + " at " +
                number(event.relativeTime);
        if (event.kind == HapticEvent::Kind::continuous) {
            text += " for " + number(event.duration);
        }
    }
    return text;
}

// Serves both as the plain and as the advanced player, so one class covers both make calls of the
// engine. The setters return nothing and therefore cannot be made to fail.
class RecordingPlayer : public HapticAdvancedPlayer {
public:
    RecordingPlayer(std::shared_ptr<State> state, int number) : state_(std::move(state)), name_("player " + std::to_string(number)) {}

    std::optional<HapticError> start(double atTime) override {
        return failureIf(state_->recordAndCheck(name_ + ": start at " + number(atTime), Step::startPlayer));
    }
    std::optional<HapticError> stop(double atTime) override {
        return failureIf(state_->recordAndCheck(name_ + ": stop at " + number(atTime), Step::stopPlayer));
    }
    void setLoopEnabled(bool enabled) override { state_->record(name_ + (enabled ? ": loop on" : ": loop off")); }
    void setLoopEnd(double seconds) override { state_->record(name_ + ": loop end " + number(seconds)); }
    void setMuted(bool muted) override { state_->record(name_ + (muted ? ": mute" : ": unmute")); }
    std::optional<HapticError> sendIntensityControl(float value, double atTime) override {
        return failureIf(state_->recordAndCheck(
            name_ + ": intensity " + number(value) + " at " + number(atTime), Step::sendParameter));
    }

private:
    std::shared_ptr<State> state_;
    std::string name_;
};

class RecordingEngine final : public HapticEngine {
public:
    RecordingEngine(std::shared_ptr<State> state, int number)
        : state_(std::move(state)), number_(number), name_("engine " + std::to_string(number)) {}

    double currentTime() const override {
        const std::lock_guard lock(state_->mutex);
        return state_->engineTime;
    }
    void setPlaysHapticsOnly(bool hapticsOnly) override {
        state_->record(name_ + (hapticsOnly ? ": haptics only" : ": haptics and audio"));
    }
    void setAutoShutdownEnabled(bool enabled) override {
        state_->record(name_ + (enabled ? ": auto shutdown on" : ": auto shutdown off"));
    }
    void setStoppedHandler(std::function<void()> handler) override {
        const std::lock_guard lock(state_->mutex);
        state_->stoppedHandlers[number_] = std::move(handler);
    }
    void setResetHandler(std::function<void()> handler) override {
        const std::lock_guard lock(state_->mutex);
        state_->resetHandlers[number_] = std::move(handler);
    }
    void start(std::function<void(std::optional<HapticError>)> completion) override {
        // The failure is used up here, when start is called, though the caller hears of it only
        // once the start is finished. This call must come before the lock below, since it takes
        // the same mutex.
        const bool failed = state_->recordAndCheck(name_ + ": start", Step::startEngine);
        const std::lock_guard lock(state_->mutex);
        if (failed) {
            // The wrapper ignores the error it is given, so a start armed to fail reports the
            // injected failure even if finishEngineStart is called with no error.
            state_->waitingStarts.push_back(
                [completion = std::move(completion)](std::optional<HapticError>) { completion(injectedFailure()); });
        } else {
            state_->waitingStarts.push_back(std::move(completion));
        }
    }
    void stop() override { state_->record(name_ + ": stop"); }

    HapticResult<std::unique_ptr<HapticPlayer>> makePlayer(const HapticPattern& pattern) override {
        return make<HapticPlayer>("player", pattern);
    }
    HapticResult<std::unique_ptr<HapticAdvancedPlayer>> makeAdvancedPlayer(const HapticPattern& pattern) override {
        return make<HapticAdvancedPlayer>("advanced player", pattern);
    }

private:
    template <class Player>
    HapticResult<std::unique_ptr<Player>> make(const std::string& kind, const HapticPattern& pattern) {
        int playerNumber = 0;
        {
            const std::lock_guard lock(state_->mutex);
            // Only proposes the number, which is stored after success. If making player 1 fails,
            // the line names player 1 and the next attempt is player 1 again. The count lives in
            // State, so numbering runs on across engines.
            playerNumber = state_->players + 1;
        }
        const std::string line = name_ + ": make " + kind + " " + std::to_string(playerNumber) + " (" +
                                 describe(pattern) + ")";
        if (state_->recordAndCheck(line, Step::makePlayer)) {
            return injectedFailure();
        }
        const std::lock_guard lock(state_->mutex);
        state_->players = playerNumber;
        return std::unique_ptr<Player>(std::make_unique<RecordingPlayer>(state_, playerNumber));
    }

    std::shared_ptr<State> state_;
    int number_;
    std::string name_;
};

class RecordingImpact final : public ImpactFeedback {
public:
    RecordingImpact(std::shared_ptr<State> state, std::string name) : state_(std::move(state)), name_(std::move(name)) {}
    void prepare() override { state_->record(name_ + ": prepare"); }
    void impactOccurred() override { state_->record(name_ + ": occurred"); }

private:
    std::shared_ptr<State> state_;
    std::string name_;
};

const char* styleName(ImpactFeedback::Style style) {
    switch (style) {
    case ImpactFeedback::Style::light:
        return "light";
    case ImpactFeedback::Style::medium:
        return "medium";
    case ImpactFeedback::Style::heavy:
        return "heavy";
    }
    // Reached only if the value is none of the enumerators.
    return "unknown";
}

// Runs the handler that the chosen map holds for this engine number, on the calling thread. An
// unknown number or an empty handler does nothing.
void runHandler(State& state, std::map<int, std::function<void()>> State::*handlers, int number) {
    std::function<void()> handler;
    {
        const std::lock_guard lock(state.mutex);
        const auto found = (state.*handlers).find(number);
        if (found != (state.*handlers).end()) {
            // Copied under the lock but called after it is released, so that a handler may call an
            // engine or player, which lock the same mutex, without deadlock.
            handler = found->second;
        }
    }
    if (handler) {
        handler();
    }
}

} // namespace

RecordingHapticDevice::RecordingHapticDevice(bool supportsHaptics)
    : supportsHaptics_(supportsHaptics), state_(std::make_shared<State>()) {}

RecordingHapticDevice::~RecordingHapticDevice() = default;

HapticResult<std::shared_ptr<HapticEngine>> RecordingHapticDevice::makeEngine() {
    int engineNumber = 0;
    {
        const std::lock_guard lock(state_->mutex);
        // Follows the same scheme as player numbers: the count moves on only once the engine is
        // made.
        engineNumber = state_->engines + 1;
    }
    if (state_->recordAndCheck("make engine " + std::to_string(engineNumber), Step::makeEngine)) {
        return injectedFailure();
    }
    const std::lock_guard lock(state_->mutex);
    state_->engines = engineNumber;
    return std::shared_ptr<HapticEngine>(std::make_shared<RecordingEngine>(state_, engineNumber));
}

// Making the feedback is not recorded; only its later calls are, as in "impact light: prepare".
std::unique_ptr<ImpactFeedback> RecordingHapticDevice::makeImpactFeedback(ImpactFeedback::Style style) {
    return std::make_unique<RecordingImpact>(state_, std::string("impact ") + styleName(style));
}

HapticResult<HapticPattern> RecordingHapticDevice::makePattern(std::vector<HapticEvent> events) {
    // An armed failure wins over the check of the events, so even a valid list fails then. The
    // line is recorded for invalid lists too and does not describe the events.
    if (state_->recordAndCheck("make pattern", Step::makePattern)) {
        return injectedFailure();
    }
    // The namespace must be spelled out, because inside this class the plain name finds the member
    // function.
    return haptics::makePattern(std::move(events));
}

std::vector<std::string> RecordingHapticDevice::calls() const {
    const std::lock_guard lock(state_->mutex);
    // Returns a copy, which the caller can read without the lock while further calls are being
    // recorded.
    return state_->calls;
}

void RecordingHapticDevice::clearCalls() {
    const std::lock_guard lock(state_->mutex);
    // Drops only the lines; numbering, armed failures, waiting starts and handlers stay as they
    // are.
    state_->calls.clear();
}

void RecordingHapticDevice::failNext(Step step) {
    const std::lock_guard lock(state_->mutex);
    state_->failures.insert(step);
}

// Completes the oldest waiting start, whichever engine it belongs to, and returns false if none
// waits. The completion runs on the calling thread before this returns.
bool RecordingHapticDevice::finishEngineStart(std::optional<HapticError> error) {
    std::function<void(std::optional<HapticError>)> completion;
    {
        const std::lock_guard lock(state_->mutex);
        if (state_->waitingStarts.empty()) {
            return false;
        }
        completion = std::move(state_->waitingStarts.front());
        // Removed from the queue and run outside the lock, so a completion may start an engine
        // again; that start waits for another call.
        state_->waitingStarts.pop_front();
    }
    completion(std::move(error));
    return true;
}

std::size_t RecordingHapticDevice::waitingEngineStarts() const {
    const std::lock_guard lock(state_->mutex);
    // Includes starts armed to fail, and those of engines stopped since, because stop() leaves the
    // queue alone.
    return state_->waitingStarts.size();
}

void RecordingHapticDevice::stopEngineBySystem(int number) {
    runHandler(*state_, &State::stoppedHandlers, number);
}

void RecordingHapticDevice::resetEngineBySystem(int number) {
    runHandler(*state_, &State::resetHandlers, number);
}

void RecordingHapticDevice::setEngineTime(double seconds) {
    const std::lock_guard lock(state_->mutex);
    // One clock for all the engines of this device; it moves only when set here.
    state_->engineTime = seconds;
}

} // namespace tavrin::haptics
