/*
 * Creates the pairing logger on first use and returns that same object afterwards.
 */
#include "PairingLog.h"

namespace tavrin::pairing {

const Logger& pairingLog() {
    static const Logger log("local.tavrin-vask.ios", "PhonePairing");
    return log;
}

} // namespace tavrin::pairing
