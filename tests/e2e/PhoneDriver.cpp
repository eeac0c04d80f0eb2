/*
 * Carries a driver through its whole life: it reads the options, opens the session, waits in the
 * event loop until the libraries are ready, and only then calls the driver's `start`. What `start`
 * returns is kept until the loop ends and is released before the session. A bad command line or
 * code file ends with 2, a session that does not open with its own exit code, and a library
 * problem with 1.
 */
#include "PhoneDriver.h"

#include "platform/pasteboard/MemoryPasteboard.h"
#include "session/CodeFile.h"
#include "session/SignalWatcher.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

namespace tavrin::e2e {

// Flushed line by line, so that a test reading through a pipe sees each line at once.
void say(const QString& line) {
    QTextStream out(stdout);
    out << line << '\n';
    out.flush();
}

// An option that comes last, with nothing after it, counts as not given.
std::optional<QString> DriverArguments::value(const QString& option) const {
    const auto at = arguments_.indexOf(option);
    return at >= 0 && at + 1 < arguments_.size() ? std::optional(arguments_[at + 1]) : std::nullopt;
}

int runPhoneDriver(int argc, char** argv, const QString& program, const QString& usage,
                   const std::function<void(session::SessionOptions&, const DriverArguments&)>& configure,
                   const std::function<std::shared_ptr<void>(session::LinkSession&, const DriverArguments&)>& start) {
    // Comes before any thread is started, because new threads inherit the signal mask.
    session::SignalWatcher::blockTerminationSignals();
    QCoreApplication application(argc, argv);
    session::SignalWatcher watcher;
    const DriverArguments arguments(QCoreApplication::arguments());
    const auto data = arguments.value(QStringLiteral("--data"));
    if (!data) {
        QTextStream(stderr) << usage << '\n';
        return 2;
    }
    session::SessionOptions options{link::Role::Phone, false, *data, arguments.value(QStringLiteral("--name")),
                                    std::nullopt};
    if (const auto codeFile = arguments.value(QStringLiteral("--code-file"))) {
        auto read = session::readCodeFile(*codeFile);
        if (!read.code) {
            QTextStream(stderr) << program << ": " << read.problem << '\n';
            return 2;
        }
        options.pairingCode = std::move(read.code);
    }
    if (configure) {
        configure(options, arguments);
    }
    pasteboard::MemoryPasteboard pasteboard;
    auto opened = session::LinkSession::open(options, pasteboard);
    if (!opened.session) {
        QTextStream(stderr) << program << ": " << opened.error << '\n';
        return opened.exitCode;
    }
    if (opened.storedPairing) {
        say(QStringLiteral("pairing stored: %1").arg(*opened.storedPairing));
    }
    auto& session = *opened.session;
    session.onLibraryProblem([program](const QString& why) {
        QTextStream(stderr) << program << ": " << why << '\n';
        QCoreApplication::exit(1);
    });
    std::shared_ptr<void> app;
    QTimer opening;
    opening.setInterval(50);
    opening.callOnTimeout([&] {
        if (session.librariesReady() && !app) {
            opening.stop();
            app = start(session, arguments);
        }
    });
    opening.start();
    QObject::connect(&watcher, &session::SignalWatcher::terminationRequested, &application, [&session] {
        session.link().setActive(false);
        // The loop runs 200 ms longer, which gives the deactivated link time to finish its work.
        QTimer::singleShot(200, [] { QCoreApplication::quit(); });
    });
    const int result = QCoreApplication::exec();
    app.reset();
    QCoreApplication::sendPostedEvents();
    // The loop has ended, so deletions put off with deleteLater are carried out here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

} // namespace tavrin::e2e
