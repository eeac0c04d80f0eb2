#include "SymbolsLog.h"

namespace tavrin::symbols {

const Logger& symbolsLog() {
    static const Logger logger("local.tavrin-vask", "Symbols");
    return logger;
}

} // namespace tavrin::symbols
