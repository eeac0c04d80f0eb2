#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace tavrin::dbus {

// The desktop portal's service and its one object.
QString portalService();
QString portalPath();

// How one portal request ended.
struct PortalOutcome {
    enum class Kind {
        Response,    // the portal answered; `code` and `results` hold its answer
        Unavailable, // no session bus, no portal, or a portal without the interface: serve it another way
        Failed,      // the portal answered the call with an error, or went away before it answered
        Malformed,   // the reply or the answer is not in the portal's form
    };
    // The portal's response codes.
    static constexpr uint kSuccess = 0;
    static constexpr uint kCancelled = 1;
    static constexpr uint kEnded = 2; // the interaction ended some other way

    Kind kind = Kind::Failed;
    uint code = kEnded;
    QVariantMap results;
};

// One call of a desktop portal method that answers through a Request object's Response signal. The
// answer is checked for the portal's form here (a code of 0, 1 or 2 and a dictionary of results);
// what the results mean is the caller's to check. `done` runs exactly once, on a later main-thread
// turn, and never once this object is gone; a request dropped before its answer is closed, so the
// portal takes its dialog down. Main thread only.
class PortalRequest final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(PortalOutcome)>;

    struct Call {
        QString interface; // "org.freedesktop.portal.FileChooser"
        QString method;    // "OpenFile"
        // The method's arguments before its options.
        QList<QVariant> arguments;
        // The options; the request's handle token is added.
        QVariantMap options;
    };

    PortalRequest(QDBusConnection bus, Call call, Done done, QObject* parent = nullptr);
    // A request that goes once it has answered, or with `owner`.
    static void start(QDBusConnection bus, Call call, Done done, QObject* owner);
    ~PortalRequest() override;
    PortalRequest(const PortalRequest&) = delete;
    PortalRequest& operator=(const PortalRequest&) = delete;

private Q_SLOTS:
    void responded(const QDBusMessage& message);

private:
    void replied(QDBusPendingCallWatcher* watcher);
    void follow(const QString& handle);
    void unfollow();
    void finish(PortalOutcome outcome);

    QDBusConnection bus_;
    QString name_; // for the log: "FileChooser.OpenFile"
    QString handle_;
    QDBusServiceWatcher portalGone_;
    Done done_;
    bool finished_ = false;
    bool dropWhenDone_ = false;
};

} // namespace tavrin::dbus
