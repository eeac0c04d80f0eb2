/*
 * Creates and destroys the I/O thread object where its type is complete, as unique_ptr needs.
 */
#include "platform/net/Network.h"

#include "platform/net/io/IoThread.h"

namespace tavrin::net {

Network::Network(dnssd::Backend* discovery) : discovery_(discovery), io_(std::make_unique<io::IoThread>()) {}

Network::~Network() = default;

} // namespace tavrin::net
