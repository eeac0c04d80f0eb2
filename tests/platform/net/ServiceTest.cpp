/*
 * Tests how a listener announces itself under a service name and how a connection is dialled by
 * that name, with discovery kept inside the process by the fixture's registry. A Watch browses the
 * same registry, and tests run the event loop until its latest list shows the change they made.
 * The last test combines a lowered descriptor limit with a child process that opens many
 * connections, and needs a fixed order: register the service, lower the limit, start the child,
 * end it, restore the limit, then dial.
 */
#include "Loopback.h"
#include "platform/dnssd/DnsError.h"

#include <QDir>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrin::net::test {
namespace {

const QString kType = QStringLiteral("_tavrin-vask._tcp");

// Leaves the remaining part of the service name at its default, so names made here differ only in
// their first field.
dnssd::ServiceName serviceNamed(const char* name) {
    return {QString::fromLatin1(name), kType};
}

// Collects what a browser of kType sees.
struct Watch {
    // Every report replaces the whole list, so a withdrawn service disappears from it without
    // further work.
    std::vector<dnssd::BrowseResult> latest;
    // Declared after `latest`, so the list exists before browse() is given its callback and is
    // destroyed only after the browser.
    std::unique_ptr<dnssd::Browser> browser;

    // The results callback captures `this`, so a Watch has to stay where it was made.
    explicit Watch(dnssd::Backend& backend)
        : browser(backend.browse(
              kType, true, [](dnssd::Browser::State, std::optional<Error>) {},
              [this](const std::vector<dnssd::BrowseResult>& results) { latest = results; })) {}

    // The pointer leads into `latest` and is good only until the next report. Callers look the
    // name up again after each run of the event loop instead of keeping the result.
    const dnssd::BrowseResult* find(const QString& name) const {
        for (const auto& result : latest) {
            if (result.service.name == name) {
                return &result;
            }
        }
        return nullptr;
    }
};

using ServiceTest = LoopbackTest;

TEST_F(ServiceTest, ListenerAdvertisesAndIsDialledByItsServiceName) {
    std::vector<std::unique_ptr<Peer>> accepted;
    auto listener = listen(tlsParameters(), accepted);
    std::vector<Listener::ServiceEvent> events;
    // Set before the service is, so that the registration event cannot be missed.
    listener->setServiceHandler([&](Listener::ServiceEvent event) {
        threads_.note();
        events.push_back(event);
    });
    listener->setService(Listener::Service{serviceNamed("tavrin-vask-0011"), {}});
    // Dialling by name has to wait for the registration; before it there may be nothing to
    // resolve.
    ASSERT_TRUE(runEventLoopUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<Listener::ServiceEvent>{Listener::ServiceEvent::Registered});

    auto client = dial(ServiceEndpoint{serviceNamed("tavrin-vask-0011"), {}}, tlsParameters());
    ASSERT_TRUE(waitFor(*client, Connection::State::Ready));
    sendAll(*client->connection, QByteArrayLiteral("found"));
    // The client being ready does not mean that the accepted end has been handed over, so front()
    // has to wait for it.
    ASSERT_TRUE(runEventLoopUntil([&] { return !accepted.empty(); }));
    EXPECT_EQ(receive(*accepted.front()->connection, 5).data, QByteArrayLiteral("found"));
}

TEST_F(ServiceTest, ServiceChangesReachTheNetwork) {
    std::vector<std::unique_ptr<Peer>> accepted;
    auto listener = listen(Parameters::tcp(), accepted);
    Watch watch(registry_);
    const auto port = QString::number(listener->port());
    listener->setService(
        Listener::Service{serviceNamed("phone"), {{QStringLiteral("kind"), QStringLiteral("phone")}}});
    ASSERT_TRUE(runEventLoopUntil([&] { return watch.find(QStringLiteral("phone")) != nullptr; }));

    listener->setService(Listener::Service{serviceNamed("phone"), {{QStringLiteral("port"), port}}});
    // The name is already visible from the first registration, so the wait must look for the new
    // key to see the update.
    ASSERT_TRUE(runEventLoopUntil([&] {
        const auto* seen = watch.find(QStringLiteral("phone"));
        return seen != nullptr && seen->txt.count(QStringLiteral("port")) == 1;
    }));
    // Compares the whole record: the new one replaces the old, and "kind" must be gone rather than
    // joined by "port".
    EXPECT_EQ(watch.find(QStringLiteral("phone"))->txt, (dnssd::TxtRecord{{QStringLiteral("port"), port}}));

    listener->setService(Listener::Service{serviceNamed("renamed"), {}});
    ASSERT_TRUE(runEventLoopUntil([&] { return watch.find(QStringLiteral("renamed")) != nullptr; }));
    // Checked without another wait, so by the time the new name is seen the old one must already
    // have left the list.
    EXPECT_EQ(watch.find(QStringLiteral("phone")), nullptr);

    // Setting no service withdraws the record while the listener itself goes on.
    listener->setService(std::nullopt);
    ASSERT_TRUE(runEventLoopUntil([&] { return watch.latest.empty(); }));
}

TEST_F(ServiceTest, EachListenerWithdrawsOnlyItsOwnRecord) {
    std::vector<std::unique_ptr<Peer>> accepted;
    auto staying = listen(Parameters::tcp(), accepted);
    auto leaving = listen(Parameters::tcp(), accepted);
    Watch watch(registry_);
    staying->setService(Listener::Service{serviceNamed("forget-mac-1"), {}});
    leaving->setService(Listener::Service{serviceNamed("forget-mac-2"), {}});
    // Both records must be seen first; otherwise a size of 1 further down could mean that the
    // second had not arrived yet.
    ASSERT_TRUE(runEventLoopUntil([&] { return watch.latest.size() == 2; }));

    leaving->cancel();
    ASSERT_TRUE(runEventLoopUntil([&] { return watch.latest.size() == 1; }));
    // The count alone would also fit if the wrong record had been withdrawn.
    EXPECT_NE(watch.find(QStringLiteral("forget-mac-1")), nullptr);
}

// Both a name nobody registered and a network without a discovery backend lead to Waiting, not
// Failed. The error reported along the way tells the two apart.
TEST_F(ServiceTest, ServiceThatCannotBeResolvedLeavesTheConnectionWaiting) {
    Network withoutDiscovery;
    const struct {
        const char* name;
        Network& network;
        dnssd::DnsError expected;
    } cases[] = {{"unknown name", network_, dnssd::DnsError::NoSuchRecord},
                 {"no discovery at all", withoutDiscovery, dnssd::DnsError::ServiceNotRunning}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer;
        peer.connection = std::make_unique<Connection>(c.network, ServiceEndpoint{serviceNamed("nobody"), {}},
                                                       Parameters::tcp());
        track(peer);
        peer.connection->start();
        ASSERT_TRUE(waitFor(peer, Connection::State::Waiting));
        EXPECT_EQ(peer.error, dnssd::dnsError(c.expected));
    }
}

// Unlike a connection, a listener fails for good when it has a service to announce and no
// discovery. Creating it still succeeds, and the error arrives only through the state handler,
// which is why that is set before start().
TEST_F(ServiceTest, ServiceWithoutDiscoveryFailsTheListener) {
    Network withoutDiscovery;
    auto created = Listener::create(withoutDiscovery, Parameters::tcp(), 0);
    auto listener = std::get<std::unique_ptr<Listener>>(std::move(created));
    std::optional<Error> failure;
    listener->setStateHandler([&](Listener::State state, std::optional<Error> error) {
        if (state == Listener::State::Failed) {
            failure = error;
        }
    });
    listener->setService(Listener::Service{serviceNamed("lonely"), {}});
    listener->start();
    ASSERT_TRUE(runEventLoopUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, dnssd::dnsError(dnssd::DnsError::ServiceNotRunning));
}

// Another process that opens `count` connections to a loopback port from 19 loopback addresses, sends
// on each the start of a ClientHello that never goes on, and holds them until told to go, counting those
// the listener closes.
class Flood {
public:
    Flood(std::uint16_t port, int count) {
        // `news` carries one byte to this process for each connection closed. Nothing is ever
        // written to `go`: closing its write end is the signal to stop.
        int news[2];
        int go[2];
        if (::pipe2(news, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = ::fork();
        // The child drops its copy of the write end of `go`. If it kept one, the pipe would stay
        // open after the parent closed its end, and the child would never wake to leave.
        if (pid_ == 0) {
            ::close(go[1]);
            rlimit plenty{};
            ::getrlimit(RLIMIT_NOFILE, &plenty);
            // The child inherits the lowered soft limit of a DescriptorLimit in the parent.
            // Raising it to the hard limit gives room for all `count` sockets, and leaves the
            // parent's limit as it is.
            plenty.rlim_cur = plenty.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &plenty);
            // The stop pipe stays at index 0, where the loop condition below looks for it.
            std::vector<pollfd> watched{{go[0], POLLIN, 0}};
            const QByteArray helloStart = QByteArray::fromHex("1603010100010000fc0303");
            for (int i = 0; i < count; ++i) {
                const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in from{};
                from.sin_family = AF_INET;
                from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + i % 19);
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_port = htons(port);
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                // Any failure ends the child with _exit, which skips the exit handlers and
                // buffered output it copied from the test program.
                if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
                    ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 ||
                    ::write(fd, helloStart.constData(), helloStart.size()) != helloStart.size()) {
                    ::_exit(1);
                }
                watched.push_back({fd, POLLIN, 0});
            }
            // Waits without a time limit. Closing `go` in the parent shows up as a hang-up on
            // index 0, which poll reports even though only POLLIN was asked for.
            while (::poll(watched.data(), watched.size(), -1) >= 0 && watched[0].revents == 0) {
                for (pollfd& connection : watched) {
                    if (connection.fd != go[0] && connection.revents != 0) {
                        ::close(connection.fd);
                        // poll skips negative descriptors and clears their revents, so each
                        // connection is counted once.
                        connection.fd = -1;
                        (void)!::write(news[1], "c", 1);
                    }
                }
            }
            ::_exit(0);
        }
        ::close(news[1]);
        ::close(go[0]);
        news_ = news[0];
        ::fcntl(news_, F_SETFL, O_NONBLOCK);
        go_ = go[1];
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;
    ~Flood() { end(); }

    // How many of its connections the listener closed so far.
    int closedByListener() {
        char bytes[64];
        // The pipe does not block, so read gives -1 when it is empty and 0 once the child is gone;
        // both end the loop. The bytes are used up by reading, hence the running total: 3 and then
        // 2 more give 3 and then 5.
        for (ssize_t n; (n = ::read(news_, bytes, sizeof bytes)) > 0;) {
            closed_ += static_cast<int>(n);
        }
        return closed_;
    }
    // Closes them all.
    void end() {
        // Makes a second call harmless, such as the destructor's after an explicit end(). Closing
        // `go_` wakes the child, and waiting for its exit means that its sockets are closed when
        // this returns.
        if (pid_ > 0) {
            ::close(go_);
            ::close(news_);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int news_ = -1;
    int go_ = -1;
    int closed_ = 0;
};

// While it lives, this process may open only `spare` descriptors more than it has open.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t spare) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        // Only the soft limit is lowered. The hard one stays, so that the destructor, and a child
        // process, may raise it again without privileges.
        rlimit low = saved_;
        // With 30 entries and 40 to spare the limit becomes 70. QDir::System is needed because the
        // links of sockets and pipes lead to no file, and Qt would otherwise leave them out.
        low.rlim_cur = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size() + spare;
        ::setrlimit(RLIMIT_NOFILE, &low);
    }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

// A flood of more connections than the process may have descriptors: the advertised listener keeps
// some for the rest of the program rather than failing at the limit, and once the flood is gone it is
// dialled by its name.
TEST_F(ServiceTest, ListenerFloodedPastTheDescriptorLimitLeavesTheProgramSomeAndServesItsName) {
    std::vector<std::unique_ptr<Peer>> accepted;
    auto listener = listen(tlsParameters(), accepted);
    std::vector<Listener::ServiceEvent> events;
    listener->setServiceHandler([&](Listener::ServiceEvent event) { events.push_back(event); });
    listener->setService(Listener::Service{serviceNamed("crowded"), {}});
    ASSERT_TRUE(runEventLoopUntil([&] { return !events.empty(); }));
    std::optional<Error> failure;
    listener->setStateHandler([&](Listener::State state, std::optional<Error> error) {
        threads_.note();
        if (state == Listener::State::Failed) {
            // A failure that comes without an error still has to fill `failure`, or the wait below
            // would not notice it.
            failure = error.value_or(Error{});
        }
    });
    {
        // Comes before the flood in this block, so the child is ended before the limit is
        // restored. The 40 descriptors to spare are fewer than the 60 connections.
        const DescriptorLimit limit(40);
        // Fewer than the listener lets into their handshakes at once, so that it closes none for want
        // of a place; more than the descriptors left.
        Flood flood(listener->port(), 60);
        // Ends at the first connection closed or at a failure of the listener, whichever comes
        // first; the next line tells which it was.
        ASSERT_TRUE(runEventLoopUntil([&] { return failure || flood.closedByListener() > 0; }));
        EXPECT_EQ(failure, std::nullopt);
        // Opened while the child still holds its connections, so it shows that the rest of the
        // program can get a descriptor under pressure.
        const int spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        EXPECT_GE(spare, 0) << "the listener took the last descriptors";
        ::close(spare);
        flood.end();
        // Lets go of any connections collected during the flood, so their descriptors are free
        // before the dial.
        accepted.clear();
    }

    auto client = dial(ServiceEndpoint{serviceNamed("crowded"), {}}, tlsParameters());
    EXPECT_TRUE(waitFor(*client, Connection::State::Ready));
    // Still a single event: the service was not registered a second time, nor was any other event
    // reported, during the flood.
    EXPECT_EQ(events, std::vector<Listener::ServiceEvent>{Listener::ServiceEvent::Registered});
}

} // namespace
} // namespace tavrin::net::test
