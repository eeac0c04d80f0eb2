#pragma once

#include "link/clipboard/ClipboardExchange.h"

#include <QObject>

namespace tavrin::link {
class TavrinLink;
}

namespace tavrin::clipboardtab {

// What the Clipboard board needs of the desktop link: its clipboard exchange and the state that
// decides whether a card may move. `changed` tells of a change of that state (the exchange has
// signals of its own).
class BoardLink : public QObject {
    Q_OBJECT

public:
    virtual link::ClipboardExchange& clipboard() = 0;
    virtual bool isConnected() const = 0;
    virtual bool supportsClipboardDrag() const = 0;
    virtual bool hasPairing() const = 0;
    virtual bool completingPairing() const = 0;
    virtual bool receivesTrustedFilesOnly() const = 0;
    virtual bool isTransferring() const = 0;
    // Asks the application to open pairing setup for this link.
    virtual void requestSetup() = 0;

Q_SIGNALS:
    void changed();
};

// The board's link over a TavrinLink, which must outlive it.
class TavrinBoardLink final : public BoardLink {
    Q_OBJECT

public:
    explicit TavrinBoardLink(link::TavrinLink& link);

    link::ClipboardExchange& clipboard() override;
    bool isConnected() const override;
    bool supportsClipboardDrag() const override;
    bool hasPairing() const override;
    bool completingPairing() const override;
    bool receivesTrustedFilesOnly() const override;
    bool isTransferring() const override;
    void requestSetup() override;

private:
    link::TavrinLink& link_;
};

} // namespace tavrin::clipboardtab
