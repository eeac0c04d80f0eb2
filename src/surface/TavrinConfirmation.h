#pragma once

#include <optional>

namespace tavrin::surface {

// How a receipt looks at one moment; 16 bytes inside the effect frame.
struct ConfirmationSample {
    float tint = 0;
    float expansion = 0;
    // Seconds since the transfer stream began; -1 when there is none.
    float streamTime = -1;
    float visibility = 1;

    bool operator==(const ConfirmationSample&) const = default;
};

// A receipt shown on the light: it opens over 0.2 s, holds, then closes over `closeDuration`.
struct TavrinConfirmation {
    // How long a green receipt takes to close.
    static constexpr double kGreenReceiptClose = 1.4;

    double startedAt = 0; // media time
    std::optional<double> holdUntil;
    double closeDuration = 0;
    bool isGreenReceipt = false;

    bool operator==(const TavrinConfirmation&) const = default;

    // The green receipt of an item sent, received or confirmed: it opens at `startedAt` and stays open
    // until `holdUntil` (none: no longer than it takes to open).
    static TavrinConfirmation greenReceipt(double startedAt, std::optional<double> holdUntil);

    // When the receipt starts to close.
    double closeStart() const;
    // When it has closed.
    double closeEnd() const;
    // The receipt's tint, expansion and visibility at `t`; the stream time is left at -1.
    ConfirmationSample sample(double t, bool reduceMotion) const;
};

} // namespace tavrin::surface
