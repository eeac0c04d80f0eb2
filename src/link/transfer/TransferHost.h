#pragma once

#include "link/connection/LinkNetwork.h"
#include "link/presence/TavrinFilePreview.h"
#include "link/protocol/Capabilities.h"
#include "link/transfer/FileReception.h"
#include "link/transfer/PreviewArrival.h"

#include <QByteArray>
#include <QUuid>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::link {

class IncomingFile;

// What file sending and file receiving both read of their link and ask of it. Main thread only.
class TransferHost {
public:
    using ConnectionPtr = std::shared_ptr<LinkConnection>;

    virtual ~TransferHost() = default;
    virtual double now() const = 0;
    // The link's current connection; transfers tied to another one have ended.
    virtual ConnectionPtr connection() const = 0;
    virtual const Capabilities& capabilities() const = 0;
    virtual bool receivesTrustedFilesOnly() const = 0;
    virtual bool hasInteractivePhotoAccess() const = 0;
    // Sends frames on `connection` in order with the link's other frames; a failed send drops it.
    virtual void send(const QByteArray& frames, const ConnectionPtr& connection) = 0;
    // The link's single failure path of a connection.
    virtual void disconnect() = 0;
    // Whether the link is transferring may have changed.
    virtual void transferActivityChanged() = 0;
};

class FileSendingHost : public virtual TransferHost {
public:
    // The local drag, when it has been released: the card the receiver lands sent files from.
    virtual std::optional<QUuid> releasedPreviewID() const = 0;
    virtual bool hasLocalPreview() const = 0;
};

class FileReceivingHost : public virtual TransferHost {
public:
    virtual bool inShareSession() const = 0;
    // The peer's released drag a received file belongs to.
    virtual std::optional<TavrinFilePreview> previewFor(const IncomingFile& file) const = 0;
    // Where the peer's batch lands, once known; the peer's drag is shown only then.
    virtual bool hasRoute() const = 0;
    virtual void routeBatch(Destination destination) = 0;
    virtual void forgetRoute() = 0;
    // The peer's drag as received: cleared when its batch ends, or what is left of its stack.
    virtual void clearRemotePreview() = 0;
    virtual void showRemainingStack(TavrinFilePreview rest) = 0;
    // The landing of a saved item waits for the picture `itemID` of the peer's drag `previewID`.
    virtual void expectLandingImage(const QUuid& itemID, const QUuid& previewID) = 0;
    virtual double toPeerTime(double local) const = 0;
    // What the interface hears of receptions.
    virtual void receptionEvent(const FileReception& reception) = 0;
    virtual void arrived(const std::vector<PreviewArrival>& arrivals) = 0;
    virtual void photoFallback(const QString& name, bool permissionDenied) = 0;
};

} // namespace tavrin::link
