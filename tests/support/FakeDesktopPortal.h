#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace tavrin::test {

// A desktop portal of the tests' own, on whatever bus it is registered: the file chooser's OpenFile
// and the opener's OpenURI and OpenFile answer as the test says (a Response signal with any arguments,
// of any types, or an error reply), and every call is recorded, Close of a request included.
class FakeDesktopPortal final : public QDBusVirtualObject {
public:
    // What a method answers: an error reply named `error`, or its request and then a Response signal
    // with `response` as its arguments; with neither the request stays open.
    struct Answer {
        QString error;
        QList<QVariant> response;
    };
    static Answer picked(const QString& uri);
    static Answer code(uint code);
    static Answer failing(QString error) { return {std::move(error), {}}; }
    static Answer pending() { return {}; }

    struct Call {
        QString interface;
        QString method;
        QString path;
        QList<QVariant> arguments; // options as a map
        // OpenFile of the opener: the file behind the descriptor it was given.
        QString openedPath;
    };

    Answer chooser = code(1);
    Answer opener = code(0);
    std::vector<Call> calls;
    // Runs after each call is recorded.
    std::function<void(const Call&)> onCall;

    // Serves the portal's object and takes its name; false when the bus refused either.
    bool serveOn(QDBusConnection bus);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void answer(const QDBusMessage& message, const QDBusConnection& connection, const Answer& answer,
                const QVariantMap& options);
};

} // namespace tavrin::test
