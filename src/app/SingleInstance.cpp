/*
 * Lets the first start for a data folder run and passes later starts on to it. The lock alone
 * decides which process is the instance; the socket only carries requests, one line for each
 * connection. claim() comes first, and handOver() is for the process that got Elsewhere. Both
 * sides work out the same socket name from the folder, so they need to share nothing else.
 */
#include "SingleInstance.h"

#include "HandedUrl.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace tavrin::app {

namespace {

Q_LOGGING_CATEGORY(lcInstance, "local.tavrin-vask.SingleInstance")

// A second start waits this long for the running one; it is a local socket, so only a hung instance
// takes it.
constexpr int kHandOverMilliseconds = 3000;

// Links and relative spellings of one existing folder give one path, and so one socket name.
// canonicalFilePath() is empty for a folder that does not exist, hence the cleaned absolute path
// instead.
QString canonicalFolder(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
}

} // namespace

SingleInstance::SingleInstance(const QString& dataFolder, QObject* parent)
    : QObject(parent),
      socketName_(socketName(dataFolder)),
      lock_(dataFolder) {}

// Defined here because the header only declares QLocalServer, and unique_ptr needs the full type
// to delete it.
SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketName(const QString& dataFolder) {
    // Sixteen hex digits, 64 bits of the hash, keep the name short: Unix limits a socket's path to
    // about a hundred bytes.
    const QByteArray hash =
        QCryptographicHash::hash(canonicalFolder(dataFolder).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(runtime).filePath(QStringLiteral("tavrin-vask-") + QString::fromLatin1(hash));
}

SingleInstance::Claim SingleInstance::claim() {
    switch (lock_.tryHold()) {
    case session::DataFolderLock::Result::Held:
        break;
    case session::DataFolderLock::Result::Taken:
        return Claim::Elsewhere;
    case session::DataFolderLock::Result::Failed:
        return Claim::Failed;
    }
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket of that name is left over from an instance that died.
    QLocalServer::removeServer(socketName_);
    if (!server_->listen(socketName_)) {
        qCWarning(lcInstance) << "cannot listen for later starts:" << server_->errorString();
        server_.reset();
        // Without the lock given back, this process would block later starts while listening to
        // none of them.
        lock_.release();
        return Claim::Failed;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Claim::Running;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // The signal can come from within the readyRead handler below, so the socket must outlive
        // that call; deleteLater waits for the event loop.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                // One short line is all a start sends; more without a line end is not one of ours.
                if (socket->bytesAvailable() > kMaximumHandedUrlLength + 1) {
                    socket->abort();
                }
                return;
            }
            // The read is capped, so an overlong line comes back without its line end and is
            // refused through `whole`. The bytes are a copy and stay usable after the disconnect.
            QByteArray line = socket->readLine(kMaximumHandedUrlLength + 2);
            socket->disconnectFromServer();
            const bool whole = line.endsWith('\n');
            line.chop(1);
            const auto message = whole ? readHandOverMessage(line) : std::nullopt;
            if (!message) {
                qCWarning(lcInstance) << "ignored a malformed request from a later start";
                return;
            }
            Q_EMIT handedOver(*message);
        });
    }
}

// Blocks without an event loop. Connecting and writing each have their own limit, so it can take
// twice the constant. True means the bytes were written, not that the running instance accepted
// them.
bool SingleInstance::handOver(const std::optional<QUrl>& url) {
    QLocalSocket socket;
    socket.connectToServer(socketName_);
    if (!socket.waitForConnected(kHandOverMilliseconds)) {
        return false;
    }
    socket.write(handOverMessage(url));
    const bool written = socket.waitForBytesWritten(kHandOverMilliseconds);
    socket.disconnectFromServer();
    return written;
}

} // namespace tavrin::app
