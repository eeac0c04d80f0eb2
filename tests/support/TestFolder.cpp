#include "TestFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

namespace tavrin::test {

TestFolder::TestFolder() : dir_(QDir::tempPath() + QStringLiteral("/tavrin-test-XXXXXX")) {}

bool runEventLoopUntil(const std::function<bool()>& done, double timeoutSeconds) {
    QDeadlineTimer deadline(static_cast<qint64>(timeoutSeconds * 1000));
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return done();
}

} // namespace tavrin::test
