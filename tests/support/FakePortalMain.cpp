// tavrin-fake-portal: the tests' desktop portal on the session bus, for the end-to-end tests of the
// window. The file chooser answers every OpenFile with the file given by --pick (or as cancelled
// without it); the opener answers that it opened the file. Each call is printed on its own line
// ("call FileChooser.OpenFile", "call OpenURI.OpenFile /path/of/the/file") once it is answered, and
// "ready" once the portal's name is taken.
#include "support/FakeDesktopPortal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QUrl>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption pick(
        QStringLiteral("pick"), QStringLiteral("The file the chooser answers with."), QStringLiteral("path"));
    parser.addOption(pick);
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
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
