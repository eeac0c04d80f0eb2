#include "ScreenRuntime.h"

#include "ui/services/SymbolImageProvider.h"

namespace tavrin::bench {

ScreenRuntime::ScreenRuntime() {
    engine.addImageProvider(QStringLiteral("symbol"), new ui::SymbolImageProvider); // the engine owns it
}

} // namespace tavrin::bench
