/*
 * Creates the pickers' shared logger on first use.
 */
#include "PickersLog.h"

namespace tavrin::ui {

const Logger& pickersLog() {
    static const Logger logger("local.tavrin-vask", "Pickers");
    return logger;
}

} // namespace tavrin::ui
