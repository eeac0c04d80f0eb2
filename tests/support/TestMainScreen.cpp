#include "ui/GrayscaleText.h"
#include "ui/ScreenShooter.h"

#include <QGuiApplication>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Mesa unloads its driver before the leak check runs, which then cannot name where the driver's own
// leaks come from; kept loaded, they match the suppressions.
void keepGraphicsDriverLoaded() {
    for (const char* library : {"libLLVM-15.so.1", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Without a display (or when it refuses us) the program still runs; its rendering cases skip.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    }
    keepGraphicsDriverLoaded();
    tavrin::ui::ScreenShooter::useOpenGL();
    QGuiApplication app(argc, argv);
    tavrin::ui::useGrayscaleText();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
