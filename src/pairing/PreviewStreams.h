#pragma once

#include "link/connection/LinkNetwork.h"
#include "pairing/HeldPreview.h"
#include "platform/crypto/X25519PrivateKey.h"
#include "platform/net/Endpoint.h"

#include <functional>
#include <memory>

namespace tavrin::pairing {

// The sending end of a held-cube preview stream to a nearby phone's presence listener. Only the latest
// sample matters; close() ends it and calls onClose once, as does the stream failing or not becoming
// ready in time.
class PreviewStream {
public:
    virtual ~PreviewStream() = default;
    virtual void send(const HeldPreview& sample) = 0;
    virtual void close() = 0;
    std::function<void()> onClose;
};

// The receiving end of a held-cube preview stream: every opened sample goes to onSample; close() ends it
// and calls onClose once, as does the stream ending by itself.
class IncomingPreviewStream {
public:
    virtual ~IncomingPreviewStream() = default;
    virtual void start() = 0;
    virtual void close() = 0;
    std::function<void(const HeldPreview&)> onSample;
    std::function<void()> onClose;
};

// Opens preview streams: the sending end to a nearby phone (nothing when the target's key is not a
// usable key) and the receiving end on a connection that reached the presence listener.
class PreviewStreams {
public:
    virtual ~PreviewStreams() = default;
    virtual std::unique_ptr<PreviewStream> open(const net::Endpoint& route,
                                                std::shared_ptr<const crypto::X25519PrivateKey> localKey,
                                                const QByteArray& targetKey) = 0;
    virtual std::unique_ptr<IncomingPreviewStream> receive(std::shared_ptr<link::LinkConnection> connection,
                                                           std::shared_ptr<const crypto::X25519PrivateKey> presenceKey) = 0;
};

} // namespace tavrin::pairing
