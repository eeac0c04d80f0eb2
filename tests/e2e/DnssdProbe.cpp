// One side of the end-to-end test of discovery over a real Avahi daemon. It reports each event as a line
// on stdout and takes commands as lines on stdin; it ends at "quit" or at the end of stdin.
//
//   tavrin-dnssd-probe advertise NAME TYPE   registers NAME with TXT "step=1" for a TCP server that answers
//                                            "ping" with "pong"; commands "txt KEY=VALUE", "withdraw"
//   tavrin-dnssd-probe browse NAME TYPE      browses TYPE with TXT; when NAME appears, resolves it and
//                                            pings every address it resolves to
//   Both answer the command "echo TEXT" with the line itself.
#include "platform/dnssd/AvahiBackend.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Scheduler.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace tavrin::dnssd {
namespace {

void say(const QString& line) {
    // std::endl flushes after each line. Through a pipe, stdout would otherwise hold lines back in
    // its buffer, and a reader waiting for an event would not see it in time.
    std::cout << line.toStdString() << std::endl;
}

// No error gives an empty string, which is why the browser's state line is trimmed after it is put
// together.
QString describe(const std::optional<net::Error>& error) {
    return error ? QString::number(error->code) : QString();
}

QString describe(Browser::State state) {
    switch (state) {
    case Browser::State::Ready:
        return QStringLiteral("ready");
    case Browser::State::Waiting:
        return QStringLiteral("waiting");
    case Browser::State::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

// Joins the entries as KEY=VALUE with semicolons, so the record the advertiser starts with reads
// "step=1".
QString describe(const TxtRecord& txt) {
    QStringList entries;
    for (const auto& [key, value] : txt) {
        entries << key + QLatin1Char('=') + value;
    }
    return entries.join(QLatin1Char(';'));
}

// Lines from stdin, delivered from the event loop.
class Commands {
public:
    explicit Commands(std::function<void(const QString&)> onCommand)
        : onCommand_(std::move(onCommand)), notifier_(STDIN_FILENO, QSocketNotifier::Read) {
        // The notifier already exists here, but it fires from the event loop, so the file is open
        // before the first readLine().
        input_.open(STDIN_FILENO, QIODevice::ReadOnly);
        QObject::connect(&notifier_, &QSocketNotifier::activated, &notifier_, [this] { readLine(); });
    }

private:
    // Every line that came in one read, not only the first: the rest wait in the buffer, where the
    // notifier cannot see them.
    void readLine() {
        // The first read is made without asking, because the notifier has reported input; later
        // rounds go on while a whole line is buffered. If "echo a" and "echo b" arrive together,
        // both are handled in this one call.
        do {
            const QByteArray line = input_.readLine();
            // Empty means the end of input: a blank line still carries its newline and goes on as
            // an empty command.
            if (line.isEmpty() || line.trimmed() == "quit") {
                // At the end of input the descriptor stays readable, so an enabled notifier would
                // keep firing until the loop has ended.
                notifier_.setEnabled(false);
                QCoreApplication::quit();
                return;
            }
            onCommand_(QString::fromUtf8(line.trimmed()));
        } while (input_.canReadLine());
    }

    std::function<void(const QString&)> onCommand_;
    QFile input_;
    QSocketNotifier notifier_;
};

// Runs the TCP server and holds the registration that announces its port. The backend is kept by
// reference and must outlive this object.
class Advertiser {
public:
    Advertiser(Backend& backend, const ServiceName& service) : backend_(backend), service_(service) {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
        // Port 0 lets the system choose a free one. Listening comes before registering because the
        // registration needs the chosen port.
        if (!server_.listen(QHostAddress::Any, 0)) {
            say(QStringLiteral("listen-failed"));
            return;
        }
        say(QStringLiteral("listening %1").arg(server_.serverPort()));
        registration_ = backend_.registerService(
            service_, server_.serverPort(), {{QStringLiteral("step"), QStringLiteral("1")}},
            [](Registration::Event event, std::optional<net::Error> error) {
                say(event == Registration::Event::Established
                        ? QStringLiteral("registered")
                        : QStringLiteral("failed %1").arg(describe(error)));
            });
    }

    void command(const QString& line) {
        // "txt step=2" updates the record with the single entry step = 2. Without a registration,
        // after "withdraw" or a failed listen, the command is ignored.
        if (line.startsWith(QLatin1String("txt ")) && registration_) {
            const auto entry = line.mid(4).split(QLatin1Char('='));
            registration_->updateTxt({{entry.value(0), entry.value(1)}});
        } else if (line == QLatin1String("withdraw")) {
            // Dropping the handle ends the registration from this side; the line follows at once,
            // without waiting for a callback. The server goes on listening.
            registration_.reset();
            say(QStringLiteral("withdrawn"));
        }
    }

private:
    void accept() {
        while (auto* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                // A "ping" that arrives in pieces stays in the socket's buffer until its newline
                // is there, and a later readyRead picks it up.
                if (socket->canReadLine() && socket->readLine().trimmed() == "ping") {
                    socket->write("pong\n");
                    say(QStringLiteral("accepted"));
                }
            });
            // Deleted later, not at once, because the socket is still emitting this signal.
            // Otherwise it would stay with the server as its child.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    Backend& backend_;
    ServiceName service_;
    QTcpServer server_;
    // Declared after server_, so it is destroyed first: the registration goes before the port
    // closes.
    std::unique_ptr<Registration> registration_;
};

// Watches for one service, reports its comings, changes and goings, and resolves it the first time
// it is seen. The backend must outlive this object.
class Seeker {
public:
    Seeker(Backend& backend, const ServiceName& service) : backend_(backend), service_(service) {
        browser_ = backend_.browse(
            service_.type, true,
            [](Browser::State state, std::optional<net::Error> error) {
                say((QStringLiteral("state ") + describe(state) + QLatin1Char(' ') + describe(error))
                        .trimmed());
            },
            [this](const std::vector<BrowseResult>& results) { changed(results); });
    }

private:
    // Takes the list as the current state, so a missing service counts as gone. seen_ holds the
    // last reported result and limits the output to changes.
    void changed(const std::vector<BrowseResult>& results) {
        const auto found = std::find_if(results.begin(), results.end(), [&](const BrowseResult& result) {
            return result.service == service_;
        });
        if (found == results.end()) {
            // Lists without the service before it first appears say nothing, and each
            // disappearance is reported once.
            if (seen_) {
                say(QStringLiteral("gone %1").arg(service_.name));
            }
            seen_.reset();
            return;
        }
        // The whole result is compared, not just the name, so changed TXT data can bring another
        // "seen" line while a repeated result stays silent.
        if (seen_ == *found) {
            return;
        }
        seen_ = *found;
        say(QStringLiteral("seen %1 %2 on %3")
                .arg(found->service.name, describe(found->txt),
                     QStringList(found->interfaces.begin(), found->interfaces.end()).join(QLatin1Char(','))));
        // resolve_ is never cleared, so one resolve is started per run. A service that comes back
        // or changes its TXT is reported as seen again, but this does not start new pings.
        if (!resolve_) {
            resolve_ = backend_.resolve(
                service_, [this](std::optional<ResolvedService> resolved, std::optional<net::Error> error) {
                    if (!resolved) {
                        say(QStringLiteral("resolve-failed %1").arg(describe(error)));
                        return;
                    }
                    QStringList addresses;
                    for (const auto& address : resolved->addresses) {
                        addresses << address.toString();
                    }
                    say(QStringLiteral("resolved %1 %2")
                            .arg(resolved->port)
                            .arg(addresses.join(QLatin1Char(','))));
                    for (const auto& address : resolved->addresses) {
                        ping(address, resolved->port);
                    }
                });
        }
    }

    // Each address gets its own socket, so one that cannot be reached does not hold up the others.
    // The sockets belong to sockets_ and last as long as the seeker.
    void ping(const QHostAddress& address, std::uint16_t port) {
        auto* socket = new QTcpSocket(&sockets_);
        const QString target = address.toString();
        QObject::connect(socket, &QTcpSocket::connected, socket, [socket] { socket->write("ping\n"); });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, target] {
            if (socket->canReadLine() && socket->readLine().trimmed() == "pong") {
                say(QStringLiteral("connected %1").arg(target));
                socket->disconnectFromHost();
            }
        });
        QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [socket, target] {
            // The other side closing the connection also arrives as an error, but it does not mean
            // that connecting failed.
            if (socket->error() != QAbstractSocket::RemoteHostClosedError) {
                say(QStringLiteral("connect-failed %1 %2").arg(target, socket->errorString()));
            }
        });
        // Called after the handlers are connected, so none of the socket's signals can be missed.
        socket->connectToHost(address, port);
    }

    Backend& backend_;
    ServiceName service_;
    std::unique_ptr<Browser> browser_;
    std::unique_ptr<Resolve> resolve_;
    std::optional<BrowseResult> seen_;
    QObject sockets_;
};

} // namespace
} // namespace tavrin::dnssd

int main(int argc, char** argv) {
    using namespace tavrin;
    using namespace tavrin::dnssd;
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Four counts the program's own name as well as the mode, NAME and TYPE.
    if (arguments.size() != 4 ||
        (arguments[1] != QLatin1String("advertise") && arguments[1] != QLatin1String("browse"))) {
        std::cerr << "usage: tavrin-dnssd-probe advertise|browse NAME TYPE" << std::endl;
        return 2;
    }
    const ServiceName service{arguments[2], arguments[3]};

    // The order matters: each object uses the ones before it, and destruction runs in reverse, so
    // the advertiser or seeker goes before the backend, and the backend before the scheduler and
    // clock.
    SystemClock clock;
    QtScheduler scheduler(clock);
    AvahiBackend backend(scheduler,
                         {.resolveTimeout = 5.0, .otherAddressWait = 0.25, .reconnectInterval = 0.5});

    std::unique_ptr<Advertiser> advertiser;
    std::unique_ptr<Seeker> seeker;
    if (arguments[1] == QLatin1String("advertise")) {
        advertiser = std::make_unique<Advertiser>(backend, service);
    } else {
        seeker = std::make_unique<Seeker>(backend, service);
    }
    // Needs the application object, since its notifier works through the event loop. When
    // browsing, commands other than "echo" and "quit" are ignored.
    Commands commands([&](const QString& line) {
        // Answered by the main thread at once, whatever the daemon is doing.
        if (line.startsWith(QLatin1String("echo "))) {
            say(line);
        } else if (advertiser) {
            advertiser->command(line);
        }
    });
    return app.exec();
}
