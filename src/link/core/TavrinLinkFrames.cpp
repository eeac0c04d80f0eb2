// The framed byte stream of a connection: one strictly sequential reader per connection, the frame
// table's checks, snapshots, names and push registration messages.

#include "link/connection/DeviceDisplayName.h"
#include "link/core/TavrinLink.h"
#include "link/cube/CubeTrial.h"
#include "link/cube/MacCubePairing.h"
#include "link/pairing/LinkDefaults.h"

#include <utility>

namespace tavrin::link {

// Collects the state the frame checks depend on. dispatchFrame() builds it anew for each frame, as
// the frame before may have opened a file or changed the status. Both transfer components must
// exist by then, so setUpTransfers() has to come first.
FrameContext TavrinLink::frameContext() const {
    FrameContext context;
    context.role = role_;
    context.phonePeer = phonePeer_;
    context.shareSession = shareSession_;
    context.connected = status_ == Status::Connected;
    context.capabilities = capabilities_;
    context.incomingFileOpen = fileReceiving_->fileOpen();
    context.incomingBytesRemain = fileReceiving_->bytesRemain();
    context.outgoingFileAwaitsReceipt = fileSending_->awaitsReceipt();
    return context;
}

void TavrinLink::send(const QByteArray& bytes, const ConnectionPtr& connection) {
    if (connection == connection_) {
        // A header waiting for its first chunk goes first, so frames keep the order they were made in.
        if (const auto header = fileSending_->takeUnsentHeader()) {
            // The nested call asks for an unsent header again, so takeUnsentHeader() must hand
            // each one out only once for this to end.
            send(*header, connection);
        }
    }
    // A weak pointer keeps the pending callback from holding the connection open. An error that
    // arrives after the link has moved to another connection is ignored and does not drop the new
    // one.
    std::weak_ptr<LinkConnection> weak = connection;
    connection->send(bytes, lifetime_.guard([this, weak](std::optional<net::Error> error) {
        auto strong = weak.lock();
        if (error && strong && strong == connection_) {
            disconnect();
        }
    }));
}

// Reads exactly count bytes and hands them on. Handlers can therefore index into the data without
// checking its size, and they run only while the connection is still the link's own.
void TavrinLink::receive(const ConnectionPtr& connection, std::size_t count, ReadHandler handle) {
    std::weak_ptr<LinkConnection> weak = connection;
    connection->receive(count, lifetime_.guard([this, weak, count, handle = std::move(handle)](
                                                   const QByteArray& data, std::optional<net::Error> error) {
        auto strong = weak.lock();
        // Checked before the error, so that the failing last read of a replaced connection cannot
        // disconnect its successor.
        if (!strong || strong != connection_) {
            return;
        }
        if (error || static_cast<std::size_t>(data.size()) != count) {
            disconnect();
            return;
        }
        // Each finished read counts as a sign of life, including the length or body of a frame,
        // not just whole frames.
        lastReceived_ = now();
        handle(strong, data);
    }));
}

// One turn of the read loop. A frame's handler must call this once when its body is consumed:
// without the call the link falls silent, and a second call would set two reads competing for the
// same bytes.
void TavrinLink::receiveMessage(const ConnectionPtr& connection, const PairingKey& key) {
    receive(connection, 1, [this, key](const ConnectionPtr& current, const QByteArray& data) {
        dispatchFrame(current, key, static_cast<std::uint8_t>(data[0]));
    });
}

void TavrinLink::receiveLengthPrefixed(const ConnectionPtr& connection, FileMessage type,
                                       ReadHandler handle) {
    // The type must have a length rule, because the result is dereferenced unchecked.
    const auto rule = *lengthRule(type);
    receive(connection, static_cast<std::size_t>(rule.width),
            [this, rule, handle = std::move(handle)](const ConnectionPtr& current,
                                                     const QByteArray& lengthBytes) {
                const auto length = readBigEndian(lengthBytes);
                // The range is checked before the body is requested, so a length outside the rule
                // never becomes the size of a read.
                if (!lengthInRange(rule, length)) {
                    disconnect();
                    return;
                }
                receive(current, length, handle);
            });
}

void TavrinLink::dispatchFrame(const ConnectionPtr& connection, const PairingKey& key,
                               std::uint8_t typeByte) {
    const FrameContext context = frameContext();
    // The legacy stream has no type bytes: each byte is itself a snapshot and goes straight to its
    // handler.
    if (usesLegacyPullStream(context)) {
        handleSnapshot(typeByte, connection, key);
        return;
    }
    const auto type = fileMessageFromRaw(typeByte);
    // An unknown or unexpected frame cannot be skipped, as the stream gives no general way to find
    // its end. Disconnecting is the only way to avoid reading its body as frames.
    if (!type || !acceptsFrame(*type, context)) {
        disconnect();
        return;
    }
    switch (*type) {
    case FileMessage::Snapshot:
        receive(connection, 1, [this, key](const ConnectionPtr& current, const QByteArray& data) {
            const auto byte = static_cast<std::uint8_t>(data[0]);
            if (!shareSession_) {
                handleSnapshot(byte, current, key);
            } else if (byte == 0 && status_ == Status::Connected) {
                // In a share session a snapshot carries no pull, which is why sendSnapshot()
                // writes 0 there. Another value, or a snapshot before the session is connected,
                // ends the link.
                receiveMessage(current, key);
            } else {
                disconnect();
            }
        });
        return;
    case FileMessage::ShareDestination:
        receiveShareDestination(connection, key);
        return;
    case FileMessage::PeerDisplayName:
        receivePeerDisplayName(connection, key);
        return;
    case FileMessage::WebPushSetup:
        receiveWebPushSetup(connection, key);
        return;
    case FileMessage::SharePort:
        receiveSharePort(connection, key);
        return;
    case FileMessage::FileHeader:
        receiveFileHeader(connection, key);
        return;
    case FileMessage::FileChunk:
        receiveFileChunk(connection, key);
        return;
    case FileMessage::FileSaved:
    case FileMessage::FileSaveFailed:
        receiveFileReceipt(connection, key, *type);
        return;
    case FileMessage::Clipboard:
        receiveClipboard(connection, key);
        return;
    case FileMessage::BatchInterrupted:
        // This frame has no body, so the next type byte follows at once.
        fileReceiving_->interruptBatch();
        if (connection == connection_) {
            receiveMessage(connection, key);
        }
        return;
    case FileMessage::Preview:
        receivePreview(connection, key);
        return;
    case FileMessage::Trial:
        trial_->receiveTrial(connection, key);
        return;
    }
}

void TavrinLink::handleSnapshot(std::uint8_t byte, const ConnectionPtr& connection, const PairingKey& key) {
    // Without interactive photo access, snapshots are accepted only under the key of the stored
    // pairing. A new pairing cannot be completed in that state.
    if (!hasInteractivePhotoAccess() && (!pairedKey_ || pairedKey_->code() != key.code())) {
        disconnect();
        return;
    }
    // Without the tavrinPull capability a snapshot is just 0 or 1, matching what sendSnapshot()
    // writes in that case.
    if (!capabilities_.tavrinPull && byte > 1) {
        disconnect();
        return;
    }
    // The first accepted snapshot is what completes the connection. Later ones skip this block and
    // only update the pull.
    if (status_ != Status::Connected) {
        // Saving comes first, so that Connected is not reported for a pairing that could not be
        // saved. On failure no further read is started here.
        if (!savePairingIfNeeded(key)) {
            return;
        }
        pairingDeadline_.reset();
        setIssue(std::nullopt);
        // The flag is cleared before the status changes, so code run by that change already sees
        // it as false, while the old value still decides whether pairingCompleted is emitted.
        const bool wasCompleting = std::exchange(completingPairing_, false);
        setStatus(Status::Connected);
        macCube_->connectionCompleted(key);
        if (wasCompleting) {
            Q_EMIT pairingCompleted();
        }
        // The status change may have run code that dropped this connection.
        if (connection != connection_) {
            return;
        }
        sendSnapshot(connection);
        if (capabilities_.peerDisplayName) {
            // A name that cannot be framed is simply left out, and the connection goes on without
            // it.
            if (auto frame = framed(FileMessage::PeerDisplayName,
                                    localDeviceDisplayName(environment_.device).toUtf8())) {
                send(*frame, connection);
            }
        }
        probeClock(connection);
        advertiseSharePort(connection);
        clipboard_->linkConnected();
        if (connection != connection_) {
            return;
        }
        trial_->resumePhoneTrial();
        if (connection != connection_) {
            return;
        }
    }
    // The byte that completed the connection also carries a pull, so it is applied here like any
    // later one. It may stay hidden until the phone knows the batch's route.
    receivedPull_ = snapshot::decode(byte);
    updatePresentedPull();
    receiveMessage(connection, key);
}

void TavrinLink::sendSnapshot(const ConnectionPtr& connection) {
    // This snapshot carries the current state, so one still waiting to be sent is no longer
    // needed.
    outgoingPreview_.pendingSnapshot().cancel();
    lastSent_ = now();
    std::uint8_t byte = 0;
    if (!shareSession_) {
        // With tavrinPull the value goes out unchanged; without it, only whether there is one. A
        // local snapshot of 5 is sent as 5 or as 1, and 0 stays 0 in both cases.
        byte = capabilities_.tavrinPull ? localSnapshot_ : (localSnapshot_ != 0 ? 1 : 0);
    }
    if (usesLegacyPullStream(frameContext())) {
        send(QByteArray(1, static_cast<char>(byte)), connection);
    } else {
        // The first byte stays zero, which is the type byte of a snapshot frame. A value of 1 thus
        // goes out as 00 01, while the legacy stream carries the 01 alone.
        QByteArray frame(2, '\0');
        frame[1] = static_cast<char>(byte);
        send(frame, connection);
    }
}

void TavrinLink::startShareSession(const ConnectionPtr& connection, const PairingKey& key) {
    // The session flag and its capabilities are set before the first read, because the frame
    // checks use both.
    shareSession_ = true;
    setCapabilities(shareSessionCapabilities());
    if (role_ == Role::Mac) {
        // The share receiver announces itself as the destination; that completes the session on its side.
        if (auto frame =
                framed(FileMessage::ShareDestination, localDeviceDisplayName(environment_.device).toUtf8())) {
            send(*frame, connection);
        }
        setIssue(std::nullopt);
        setStatus(Status::Connected);
        if (connection != connection_) {
            return;
        }
    }
    // The phone arrives here not yet connected. It becomes connected in receiveShareDestination(),
    // once the receiver's name has come in.
    receiveMessage(connection, key);
}

// Reads a name for both frames that carry one, and ends the link if it does not decode. The given
// handler takes over the read loop and must continue it.
void TavrinLink::receiveDeviceName(const ConnectionPtr& connection, NameHandler handle) {
    receiveLengthPrefixed(
        connection, FileMessage::PeerDisplayName,
        [this, handle = std::move(handle)](const ConnectionPtr& current, const QByteArray& bytes) {
            const auto name = decodeDisplayName(bytes);
            if (!name) {
                disconnect();
                return;
            }
            handle(current, *name);
        });
}

void TavrinLink::receiveShareDestination(const ConnectionPtr& connection, const PairingKey& key) {
    receiveDeviceName(connection, [this, key](const ConnectionPtr& current, const QString& name) {
        // The name is set before the status, so code reacting to Connected already finds the
        // destination's name.
        setShareDestinationName(name);
        triedCachedShareRoute_ = false;
        shareLog_.info("iPhone received authenticated Share destination");
        setIssue(std::nullopt);
        setStatus(Status::Connected);
        if (current != connection_) {
            return;
        }
        sendSnapshot(current);
        probeClock(current);
        receiveMessage(current, key);
    });
}

void TavrinLink::receivePeerDisplayName(const ConnectionPtr& connection, const PairingKey& key) {
    receiveDeviceName(connection, [this, key](const ConnectionPtr& current, const QString& name) {
        // The name is kept only if this connection's key belongs to the stored pairing, and
        // written only when it differs. In the other cases the frame is consumed and reading goes
        // on.
        if (pairedKey_ && pairedKey_->serviceName() == key.serviceName() && peerDisplayName_ != name) {
            setPeerDisplayName(name);
            environment_.defaults.set(pairedPeerDisplayNameKey(key), name);
        }
        receiveMessage(current, key);
    });
}

bool TavrinLink::sendWebPushSetup(const WebPushSetup& message, const ConnectionPtr& connection) {
    const auto json = encodeWebPushSetup(message);
    // Checked before framing, whose result is dereferenced below. A message that is too long
    // returns false and leaves the link up; true means only that it was handed to send().
    if (!json || json->size() > lengthRule(FileMessage::WebPushSetup)->maximum) {
        return false;
    }
    send(*framed(FileMessage::WebPushSetup, *json), connection);
    return true;
}

void TavrinLink::updateNativePush(const std::optional<QByteArray>& token) {
    // Outside a connection the token is dropped here, not queued, so it has to be passed again
    // after connecting. An empty token is sent on as such.
    if (role_ == Role::Phone && status_ == Status::Connected && capabilities_.nativePush && connection_) {
        sendWebPushSetup(WebPushSetup::native(token), connection_);
    }
}

bool TavrinLink::sendWebPushRegistration(const QUuid& id, const QByteArray& data) {
    if (role_ != Role::Phone || status_ != Status::Connected || !capabilities_.webPushSetup || !connection_) {
        return false;
    }
    // True does not mean that the peer accepted. Its answer arrives later as a Result with the
    // same ID, through webPushSetupResult.
    return sendWebPushSetup(WebPushSetup::registration(id, data), connection_);
}

void TavrinLink::receiveWebPushSetup(const ConnectionPtr& connection, const PairingKey& key) {
    receiveLengthPrefixed(connection, FileMessage::WebPushSetup,
                          [this, key](const ConnectionPtr& current, const QByteArray& json) {
                              const auto message = decodeWebPushSetup(json);
                              if (!message) {
                                  disconnect();
                                  return;
                              }
                              // The kinds have a fixed direction: the phone accepts only results,
                              // and the other side only native tokens and registrations. A kind
                              // coming the wrong way ends the link.
                              if (role_ == Role::Phone) {
                                  if (message->kind != WebPushSetup::Kind::Result) {
                                      disconnect();
                                      return;
                                  }
                                  Q_EMIT webPushSetupResult(message->id, message->accepted);
                                  if (current == connection_) {
                                      receiveMessage(current, key);
                                  }
                                  return;
                              }
                              switch (message->kind) {
                              case WebPushSetup::Kind::Native:
                                  if (!capabilities_.nativePush) {
                                      disconnect();
                                      return;
                                  }
                                  // Without a handler the token is ignored and no answer is sent,
                                  // unlike a registration.
                                  if (registerNativePush) {
                                      registerNativePush(message->token, key.serviceName());
                                  }
                                  break;
                              case WebPushSetup::Kind::Registration: {
                                  // A missing handler counts as a refusal, so the phone gets a
                                  // result for its ID in either case.
                                  const bool accepted =
                                      registerWebPush && registerWebPush(message->data, key.serviceName());
                                  sendWebPushSetup(WebPushSetup::result(message->id, accepted), current);
                                  break;
                              }
                              case WebPushSetup::Kind::Result:
                                  disconnect();
                                  return;
                              }
                              // Reached by the cases that break. Those that disconnect return
                              // before it, so that no read is started on a dropped connection.
                              receiveMessage(current, key);
                          });
}

} // namespace tavrin::link
