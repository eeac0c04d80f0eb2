#include <QCoreApplication>
#include <QtGlobal>
#include <cstdlib>

namespace {

// Targets log what peers do wrong on every input; writing it would cost most of the time of a run.
void dropMessages(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtFatalMsg) {
        std::abort();
    }
}

} // namespace

// Called once by libFuzzer (and by the replay driver) before the first input: targets need a Qt
// application object for main-thread posting. It is never destroyed: destroyed at exit it would call
// into the main-thread queue, a function-local static that is already gone by then.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    [[maybe_unused]] static const auto* application = new QCoreApplication(*argc, *argv);
    if (qEnvironmentVariableIsEmpty("TAVRIN_FUZZ_LOG")) {
        qInstallMessageHandler(dropMessages);
    }
    return 0;
}
