// tavrin-fake-portal: the tests' desktop portal on the session bus, for the end-to-end tests of the
// window. The file chooser answers every OpenFile with the file given by --pick (or as cancelled
// without it); the opener answers that it opened the file. Each call is printed on its own line
// ("call FileChooser.OpenFile", "call OpenURI.OpenFile /path/of/the/file") once it is answered, and
// "ready" once the portal's name is taken. With --screen-saver it is the desktop's screen saver too:
// a line "lock" or "unlock" on its input locks or unlocks the screen, and "screen locked" or "screen
// unlocked" is printed once the change is signalled.
#include "support/FakeDesktopPortal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QUrl>
#include <cstdio>
#include <unistd.h>

namespace {

const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// Answers GetActive with its lock, and signals each change of it.
class FakeScreenSaver final : public QDBusVirtualObject {
public:
    explicit FakeScreenSaver(QDBusConnection bus) : bus_(std::move(bus)) {}

    bool serve() { return bus_.registerVirtualObject(kScreenSaverPath, this) && bus_.registerService(kScreenSaver); }
    void setLocked(bool locked) {
        locked_ = locked;
        QDBusMessage changed = QDBusMessage::createSignal(kScreenSaverPath, kScreenSaver, QStringLiteral("ActiveChanged"));
        changed << locked;
        bus_.send(changed);
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage || message.member() != QStringLiteral("GetActive")) {
            return false;
        }
        return connection.send(message.createReply(QVariantList{locked_}));
    }

private:
    QDBusConnection bus_;
    bool locked_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption pick(
        QStringLiteral("pick"), QStringLiteral("The file the chooser answers with."), QStringLiteral("path"));
    parser.addOption(pick);
    const QCommandLineOption screenSaver(QStringLiteral("screen-saver"),
                                         QStringLiteral("Also the screen saver, locked by lines on the input."));
    parser.addOption(screenSaver);
    parser.process(app);

    tavrin::test::FakeDesktopPortal portal;
    if (parser.isSet(pick)) {
        portal.chooser = tavrin::test::FakeDesktopPortal::picked(
            QUrl::fromLocalFile(parser.value(pick)).toString(QUrl::FullyEncoded));
    }
    portal.onCall = [](const tavrin::test::FakeDesktopPortal::Call& call) {
        QString line = QStringLiteral("call ") + call.interface.section(u'.', -1) + u'.' + call.method;
        if (!call.openedPath.isEmpty()) {
            line += u' ' + call.openedPath;
        }
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    };
    if (!portal.serveOn(QDBusConnection::sessionBus())) {
        std::fprintf(stderr, "tavrin-fake-portal: the session bus refused the portal\n");
        return 1;
    }
    FakeScreenSaver saver(QDBusConnection::sessionBus());
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    if (parser.isSet(screenSaver)) {
        if (!saver.serve()) {
            std::fprintf(stderr, "tavrin-fake-portal: the session bus refused the screen saver\n");
            return 1;
        }
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&saver, &input, pending = QByteArray()]() mutable {
            char chunk[256];
            const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (got <= 0) {
                input.setEnabled(false);
                return;
            }
            pending.append(chunk, got);
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                const QByteArray command = pending.left(end).trimmed();
                pending.remove(0, end + 1);
                if (command == "lock" || command == "unlock") {
                    saver.setLocked(command == "lock");
                    std::printf("screen %s\n", command == "lock" ? "locked" : "unlocked");
                    std::fflush(stdout);
                }
            }
        });
    } else {
        input.setEnabled(false);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
