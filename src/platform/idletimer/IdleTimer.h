#pragma once

namespace tavrin::idletimer {

// The screen's idle timer: while disabled, the screen stays awake. Main thread only.
class IdleTimer {
public:
    virtual ~IdleTimer() = default;
    // Idempotent: setting the same value again does nothing.
    virtual void setDisabled(bool disabled) = 0;
    virtual bool isDisabled() const = 0;
};

} // namespace tavrin::idletimer
