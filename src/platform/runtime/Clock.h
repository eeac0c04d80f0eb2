#pragma once

namespace tavrin {

// The three clocks the system reads. All values are seconds as double.
//  - media time: monotonic, for time stamps of animations, previews and transfers;
//  - continuous time: monotonic and counting through suspend, for sleeps and time-outs;
//  - wall time: seconds since 2001-01-01 00:00:00 UTC (the reference date of stored dates), and Unix time.
class Clock {
public:
    // Seconds from 1970-01-01 to 2001-01-01 UTC.
    static constexpr double kReferenceDateUnixOffset = 978307200.0;

    virtual ~Clock() = default;

    virtual double mediaTime() const = 0;
    virtual double continuousTime() const = 0;
    virtual double wallTimeSinceReferenceDate() const = 0;

    double unixTime() const { return wallTimeSinceReferenceDate() + kReferenceDateUnixOffset; }
};

// The machine's clocks.
class SystemClock final : public Clock {
public:
    double mediaTime() const override;
    double continuousTime() const override;
    double wallTimeSinceReferenceDate() const override;
};

// Clocks that move only when told to, for tests. Media and continuous time start at `start` and move
// together; wall time keeps its own offset so a test can set a date without moving the monotonic clocks.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1000.0, double wallStart = 800'000'000.0)
        : now_(start), wallOffset_(wallStart - start) {}

    double mediaTime() const override { return now_; }
    double continuousTime() const override { return now_; }
    double wallTimeSinceReferenceDate() const override { return now_ + wallOffset_; }

    void advance(double seconds) { now_ += seconds; }
    void setNow(double now) { now_ = now; }
    void setWallTimeSinceReferenceDate(double wall) { wallOffset_ = wall - now_; }

private:
    double now_;
    double wallOffset_;
};

} // namespace tavrin
