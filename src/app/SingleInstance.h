#pragma once

#include "session/DataFolderLock.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class QLocalServer;

namespace tavrin::app {

// One running application per data folder. The first start holds the folder's lock and listens on a
// local socket of the user's; a later start finds the lock taken and hands its URL (or only a request
// for the window) to the running one over that socket, then exits.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Claim { Running, Elsewhere, Failed };

    explicit SingleInstance(const QString& dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Running: this process is the one instance and listens. Elsewhere: another process holds the
    // folder. Failed: neither could be established.
    Claim claim();

    // Elsewhere only: sends the message to the running instance; false when it could not be reached.
    bool handOver(const std::optional<QUrl>& url);

    // The local socket's name for a folder (in the user's runtime folder, named by the folder's hash).
    static QString socketName(const QString& dataFolder);

Q_SIGNALS:
    // A later start asked for the window, with a URL to open when it had one.
    void handedOver(const std::optional<QUrl>& url);

private:
    void accept();

    QString socketName_;
    session::DataFolderLock lock_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace tavrin::app
