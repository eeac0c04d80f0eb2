/*
 * Answers the clipboard tab's questions from the link at the moment of asking and keeps no copy of
 * its state. Three of the link's signals are merged into one changed(), so a listener has to read
 * the values again.
 */
#include "BoardLink.h"

#include "link/core/TavrinLink.h"

namespace tavrin::clipboardtab {

TavrinBoardLink::TavrinBoardLink(link::TavrinLink& link) : link_(link) {
    // The loop works because the three signals share one signature.
    for (const auto signal : {&link::TavrinLink::statusChanged, &link::TavrinLink::capabilitiesChanged,
                              &link::TavrinLink::isTransferringChanged}) {
        connect(&link_, signal, this, &BoardLink::changed);
    }
}

link::ClipboardExchange& TavrinBoardLink::clipboard() {
    return link_.clipboard();
}

bool TavrinBoardLink::isConnected() const {
    return link_.status() == link::Status::Connected;
}

bool TavrinBoardLink::supportsClipboardDrag() const {
    return link_.capabilities().clipboardDrag;
}

// A key is enough, whatever the connection status.
bool TavrinBoardLink::hasPairing() const {
    return link_.pairedKey().has_value();
}

bool TavrinBoardLink::completingPairing() const {
    return link_.completingPairing();
}

bool TavrinBoardLink::receivesTrustedFilesOnly() const {
    return link_.receivesTrustedFilesOnly();
}

bool TavrinBoardLink::isTransferring() const {
    return link_.isTransferring();
}

// Only raises the link's own signal; the setup is up to whoever listens to it.
void TavrinBoardLink::requestSetup() {
    Q_EMIT link_.setupRequested();
}

} // namespace tavrin::clipboardtab
